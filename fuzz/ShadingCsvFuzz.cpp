// Every family's shading CSV loaders over a file of the fuzzer's bytes. The
// first byte chooses the loader (its value modulo their number, in the order
// of Loaders()): the decoded and the raw file of each family, in each of its
// layouts. A refused file says why and changes nothing the object holds; an
// accepted one, saved, is accepted again and saves as the same file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "device/model/CScannerInfo.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"

namespace {

// Made on the first call and kept until the process ends, so that all inputs share one folder.
const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Answers every box with OK and counts them: a refusal must show one.
class CountedMessages final : public IMessageService {
public:
    // Takes the place of the current service and puts it back on destruction, so nested objects
    // must end in the reverse order of their making.
    CountedMessages() : m_previous(SetMessageService(this)) {}
    ~CountedMessages() override { SetMessageService(m_previous); }
    CountedMessages(const CountedMessages&) = delete;
    CountedMessages& operator=(const CountedMessages&) = delete;
    int ShowMessage(const std::string&, const std::string&, UINT) override {
        ++shown;
        return IDOK;
    }
    bool ChooseFile(const FileDialogRequest&, std::string&) override { return false; }
    bool ChooseFolder(const std::string&, const std::string&, std::string&) override { return false; }
    // Starts at 0 with each object, and each input makes its own, so a refusal cannot pass on a
    // box shown for an earlier file.
    int shown = 0;

private:
    IMessageService* m_previous;
};

// Binary mode keeps the line ends as written, so the comparison in Check is byte for byte. A file
// that cannot be opened reads as empty.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything a loader may change, part by part: the arrays, then the
// image; `visit` takes each as a span (of const values when `data` is).
template <class T, class Visit>
void EachPart(T& data, Visit visit) {
    using Plain = std::remove_const_t<T>;
    // The families name their arrays differently, so the way through them is chosen at compile
    // time. The order is fixed for each type, which lets two results of Held be compared position
    // by position.
    if constexpr (std::is_same_v<Plain, CShadingData>) {
        for (int c = 0; c < CShadingData::kCsvColumns; ++c) visit(data.ArrayOf(CShadingData::CsvColumnArray(c)));
    } else if constexpr (std::is_same_v<Plain, CShadingDataCode42>) {
        for (int c = 0; c < CShadingDataCode42::kCsvColumns; ++c) {
            const auto column = CShadingDataCode42::CsvColumn(c);
            visit(data.ArrayOf(column.set, column.side, column.slot));
        }
        // The columns of both layouts are visited whichever one the loader uses, so a change to
        // the other layout's arrays is noticed too. An array found in both would be visited twice,
        // which alters neither the marking nor the comparison.
        for (int c = 0; c < CShadingDataCode42::kCsvColumns47; ++c) {
            const auto column = CShadingDataCode42::CsvColumn47(c);
            visit(data.ArrayOf(column.set, column.side, column.slot));
        }
    } else {
        for (size_t i = 0; i < Plain::kArrayCount; ++i) visit(data.ArrayOf(static_cast<int>(i)));
    }
    // Some families offer the image through Image(), the others as a plain member. The requires
    // test depends on T, so a type without Image() takes the second branch instead of failing to
    // compile.
    if constexpr (requires { data.Image(); })
        visit(std::span(data.Image()));
    else
        visit(std::span(data.m_image));
}

// Two marks because the parts differ in width: 0x1234 put into a byte would be cut to 0x34.
constexpr WORD kUntouched = 0x1234;
constexpr BYTE kUntouchedByte = 0x77;

// Values no file writes where they stand: a loader that changes any of them
// on a refusal is seen.
template <class T>
void Mark(T& data) {
    // Only existing elements are overwritten. An array that is empty now stays empty, and a
    // refused load that gave it a length would show as a longer result of Held.
    EachPart(data, [](auto part) {
        using Value = std::remove_cv_t<typename decltype(part)::element_type>;
        if constexpr (std::is_same_v<Value, BYTE>)
            std::fill(part.begin(), part.end(), kUntouchedByte);
        else
            std::fill(part.begin(), part.end(), kUntouched);
    });
}

// Copies all parts end to end into one vector. Bytes are widened to words so that both kinds fit:
// a marked image byte 0x77 is held as 0x0077.
template <class T>
std::vector<WORD> Held(const T& data) {
    std::vector<WORD> held;
    EachPart(data, [&](auto part) { held.insert(held.end(), part.begin(), part.end()); });
    return held;
}

// Hides the family's type, so that one table and one Check serve classes with no common base. The
// second object is separate so that the saved copy is judged by what the file carries, not by what
// the first object still holds.
class Loader {
public:
    virtual ~Loader() = default;
    // On the first object: the file loaded, saved, and what it holds.
    virtual void Mark() = 0;
    virtual bool Load(const std::string& path) = 0;
    virtual bool Save(const std::string& path) = 0;
    virtual std::vector<WORD> Held() = 0;
    // On a second object, for the saved copy.
    virtual bool LoadAgain(const std::string& path) = 0;
    virtual bool SaveAgain(const std::string& path) = 0;
};

// One family's loader and saver of one form and layout, over two objects
// made the first time they are used.
template <class T>
class FamilyLoader final : public Loader {
public:
    using File = BOOL (T::*)(const std::string&, BOOL);
    using SetUp = std::function<BOOL(T&)>;

    // Only stores the choices. Nothing is allocated until First or Second is called, so a loader
    // no input chooses costs no buffers.
    FamilyLoader(BYTE modelCode, SetUp setUp, File load, File save)
        : m_setUp(std::move(setUp)), m_load(load), m_save(save) {
        m_scanner.modelCode = modelCode;
    }

    // The leading :: is needed here and in Held: inside the class the member of the same name
    // hides the free template, and the call would not compile.
    void Mark() override { ::Mark(First()); }
    bool Load(const std::string& path) override { return (First().*m_load)(path, 1) != 0; }
    bool Save(const std::string& path) override { return (First().*m_save)(path, 1) != 0; }
    std::vector<WORD> Held() override { return ::Held(std::as_const(First())); }
    bool LoadAgain(const std::string& path) override { return (Second().*m_load)(path, 1) != 0; }
    bool SaveAgain(const std::string& path) override { return (Second().*m_save)(path, 1) != 0; }

private:
    T& First() { return Made(m_first); }
    T& Second() { return Made(m_second); }
    // Builds the object at its first use and keeps it for later inputs. The first object thus
    // still holds the last file's data, which is why Check marks it before each load. The second
    // is never marked: data left from an earlier file and not replaced by the load would go into
    // the second saved file and can show as a difference there.
    T& Made(std::unique_ptr<T>& data) {
        if (!data) {
            data = std::make_unique<T>();
            // Set before m_setUp runs, so that an allocation which looks at the model code finds
            // it. The pointer leads into this loader, which therefore must not move; the table
            // holds loaders by unique_ptr, so their addresses stay the same when the vector grows.
            if constexpr (requires { data->m_pScanner; }) data->m_pScanner = &m_scanner;
            if (!m_setUp(*data)) PropertyFailed("the buffers cannot be allocated");
        }
        return *data;
    }

    // Declared before the two objects that may point at it, so it is destroyed after them.
    CScannerInfo m_scanner{};
    SetUp m_setUp;
    File m_load;
    File m_save;
    std::unique_ptr<T> m_first;
    std::unique_ptr<T> m_second;
};

// Wraps the allocation method as the set-up function. The allocator has to suit the layout of the
// load and save pair: for model 47 that is AllocBuffers47 with LoadCsv47 and SaveCsv47.
template <class T>
std::unique_ptr<Loader> Make(BYTE modelCode, BOOL (T::*alloc)(), typename FamilyLoader<T>::File load,
                             typename FamilyLoader<T>::File save) {
    return std::make_unique<FamilyLoader<T>>(modelCode, [alloc](T& data) { return (data.*alloc)(); }, load, save);
}

std::vector<std::unique_ptr<Loader>> MakeLoaders() {
    using D = CShadingData;
    using C40 = CShadingDataCode40;
    using C42 = CShadingDataCode42;
    using C54 = CShadingDataCode54;
    using C55 = CShadingDataCode55;
    using C57 = CShadingDataCode57;
    using C62 = CShadingDataCode62;
    // The order and the number of entries are part of the input format. With these 20 entries a
    // first byte of 23 gives index 3, the model 45 file of CShadingDataCode40; with 21 it would
    // give index 2, the model 40 file. Even an entry added at the end therefore changes what
    // stored inputs test.
    std::vector<std::unique_ptr<Loader>> loaders;
    loaders.push_back(Make<D>(0, &D::AllocBuffers, &D::LoadCsv, &D::SaveCsv));
    // The raw image is held without the arrays.
    loaders.push_back(std::make_unique<FamilyLoader<D>>(
        0, [](D&) { return BOOL{1}; }, &D::LoadRawCsv, &D::SaveRawCsv));
    loaders.push_back(Make<C40>(40, &C40::AllocBuffers, &C40::LoadCsv, &C40::SaveCsv));
    loaders.push_back(Make<C40>(45, &C40::AllocBuffers, &C40::LoadCsv45, &C40::SaveCsv45));
    // Both raw entries of this family use the same methods, so the model code alone tells them
    // apart.
    loaders.push_back(Make<C40>(40, &C40::AllocBuffers, &C40::LoadRawCsv, &C40::SaveRawCsv));
    loaders.push_back(Make<C40>(45, &C40::AllocBuffers, &C40::LoadRawCsv, &C40::SaveRawCsv));
    loaders.push_back(Make<C42>(42, &C42::AllocBuffers, &C42::LoadCsv, &C42::SaveCsv));
    loaders.push_back(Make<C42>(47, &C42::AllocBuffers47, &C42::LoadCsv47, &C42::SaveCsv47));
    loaders.push_back(Make<C42>(42, &C42::AllocBuffers, &C42::LoadRawCsv, &C42::SaveRawCsv));
    loaders.push_back(Make<C42>(47, &C42::AllocBuffers47, &C42::LoadRawCsv47, &C42::SaveRawCsv47));
    loaders.push_back(Make<C54>(54, &C54::AllocBuffers, &C54::LoadCsv, &C54::SaveCsv));
    loaders.push_back(Make<C54>(54, &C54::AllocBuffers, &C54::LoadRawCsv, &C54::SaveRawCsv));
    loaders.push_back(Make<C55>(55, &C55::AllocBuffers, &C55::LoadCsv, &C55::SaveCsv));
    loaders.push_back(Make<C55>(55, &C55::AllocBuffers, &C55::LoadRawCsv, &C55::SaveRawCsv));
    loaders.push_back(Make<C57>(57, &C57::AllocBuffers, &C57::LoadCsv, &C57::SaveCsv));
    loaders.push_back(Make<C57>(57, &C57::AllocBuffers, &C57::LoadRawCsv, &C57::SaveRawCsv));
    loaders.push_back(Make<C62>(62, &C62::AllocBuffers, &C62::LoadCsv, &C62::SaveCsv));
    loaders.push_back(Make<C62>(84, &C62::AllocBuffers84, &C62::LoadCsv84, &C62::SaveCsv84));
    loaders.push_back(Make<C62>(62, &C62::AllocBuffers, &C62::LoadRawCsv, &C62::SaveRawCsv));
    loaders.push_back(Make<C62>(84, &C62::AllocBuffers84, &C62::LoadRawCsv84, &C62::SaveRawCsv84));
    return loaders;
}

// Built once, on the first input, because the loaders keep their objects and buffers from one
// input to the next.
const std::vector<std::unique_ptr<Loader>>& Loaders() {
    static const std::vector<std::unique_ptr<Loader>> loaders = MakeLoaders();
    return loaders;
}

// Marks the first object, notes what it holds and loads the file. A refusal ends there, after the
// checks for a message and for unchanged contents. An accepted file goes through save, load into
// the second object and save again.
void Check(Loader& loader, const std::string& path, CountedMessages& messages) {
    loader.Mark();
    // Taken after Mark, so that it holds the marks and not the data of the last file, which a
    // loader could write again unseen.
    const std::vector<WORD> before = loader.Held();
    if (!loader.Load(path)) {
        if (messages.shown == 0) PropertyFailed("a refused file gives no reason");
        if (loader.Held() != before) PropertyFailed("a refused file changed what the object holds");
        return;
    }
    const std::string saved = (Scratch().Path() / "saved.csv").string();
    const std::string again = (Scratch().Path() / "again.csv").string();
    if (!loader.Save(saved)) PropertyFailed("what was loaded cannot be saved");
    if (!loader.LoadAgain(saved)) PropertyFailed("a saved file is refused");
    if (!loader.SaveAgain(again)) PropertyFailed("what was loaded again cannot be saved");
    // The two saved files are compared, not the input with the first: the input may spell the same
    // values in another way, while the writer's own form has to reproduce itself.
    if (ReadWhole(saved) != ReadWhole(again)) PropertyFailed("a saved file loads back as other data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no loader to choose, and size - 1 below would wrap round to a
    // huge length. A single byte is enough: it tests the chosen loader on an empty file.
    if (size == 0) return 0;
    const auto& loaders = Loaders();
    CountedMessages messages;
    const std::string path =
        Scratch().Write("shading.csv", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    Check(*loaders[data[0] % loaders.size()], path, messages);
    return 0;
}
