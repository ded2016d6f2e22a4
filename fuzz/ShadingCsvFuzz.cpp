// The default family's shading CSV loaders over a file of the fuzzer's
// bytes. The first byte chooses the file: even the decoded arrays, odd the
// raw image. A refused file says why and changes neither the arrays nor the
// image; an accepted one holds only values of its columns' ranges, and
// saved and loaded again it gives back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "platform/ui/MessageService.h"
#include "shading/CShadingData.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Answers every box with OK and counts them: a refusal must show one.
class CountedMessages final : public IMessageService {
public:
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
    int shown = 0;

private:
    IMessageService* m_previous;
};

constexpr WORD kUntouched = 0x1234;
constexpr BYTE kUntouchedByte = 0x77;

std::unique_ptr<CShadingData> WithArrays() {
    auto data = std::make_unique<CShadingData>();
    if (!data->AllocBuffers()) PropertyFailed("the arrays cannot be allocated");
    return data;
}

void CheckDecoded(const std::string& path, CountedMessages& messages) {
    static const auto data = WithArrays();
    static const auto again = WithArrays();
    for (int c = 0; c < CShadingData::kCsvColumns; ++c) {
        const auto array = data->ArrayOf(CShadingData::CsvColumnArray(c));
        std::fill(array.begin(), array.end(), kUntouched);
    }
    if (!data->LoadCsv(path, 1)) {
        if (messages.shown == 0) PropertyFailed("a refused decoded file gives no reason");
        for (int c = 0; c < CShadingData::kCsvColumns; ++c) {
            const auto array = data->ArrayOf(CShadingData::CsvColumnArray(c));
            if (std::any_of(array.begin(), array.end(), [](WORD v) { return v != kUntouched; }))
                PropertyFailed("a refused decoded file changed the arrays");
        }
        return;
    }
    for (int c = 0; c < CShadingData::kCsvColumns; ++c) {
        const WORD max = c < CShadingData::kCsvValueColumns ? 1023 : 255;
        const auto array = data->ArrayOf(CShadingData::CsvColumnArray(c));
        if (std::any_of(array.begin(), array.end(), [max](WORD v) { return v > max; }))
            PropertyFailed("a loaded decoded file holds a value beyond its column's range");
    }
    const std::string copy = (Scratch().Path() / "again.csv").string();
    if (!data->SaveCsv(copy, 1)) PropertyFailed("loaded arrays cannot be saved");
    if (!again->LoadCsv(copy, 1)) PropertyFailed("a saved decoded file is refused");
    for (int c = 0; c < CShadingData::kCsvColumns; ++c) {
        const int index = CShadingData::CsvColumnArray(c);
        const auto a = data->ArrayOf(index);
        const auto b = again->ArrayOf(index);
        if (!std::equal(a.begin(), a.end(), b.begin(), b.end()))
            PropertyFailed("a saved decoded file loads back as other arrays");
    }
}

void CheckRaw(const std::string& path, CountedMessages& messages) {
    static const auto data = std::make_unique<CShadingData>();
    static const auto again = std::make_unique<CShadingData>();
    data->m_image.fill(kUntouchedByte);
    if (!data->LoadRawCsv(path, 1)) {
        if (messages.shown == 0) PropertyFailed("a refused raw file gives no reason");
        if (std::any_of(data->m_image.begin(), data->m_image.end(), [](BYTE b) { return b != kUntouchedByte; }))
            PropertyFailed("a refused raw file changed the image");
        return;
    }
    const std::string copy = (Scratch().Path() / "again_raw.csv").string();
    if (!data->SaveRawCsv(copy, 1)) PropertyFailed("a loaded image cannot be saved");
    again->m_image.fill(0);
    if (!again->LoadRawCsv(copy, 1)) PropertyFailed("a saved raw file is refused");
    if (data->m_image != again->m_image) PropertyFailed("a saved raw file loads back as another image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CountedMessages messages;
    const bool raw = (data[0] & 1) != 0;
    const std::string path =
        Scratch().Write("shading.csv", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (raw) {
        CheckRaw(path, messages);
    } else {
        CheckDecoded(path, messages);
    }
    return 0;
}
