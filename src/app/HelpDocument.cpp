#include "app/HelpDocument.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

#include "device/model/ModelTable.h"
#include "platform/FileSystem.h"
#include "resources/CResIni.h"

namespace {

// Every document is named after the product.
constexpr char kProductWord[] = "Quillstaven";
// The manuals of the two OEM model families carry the family's number
// after the product word.
constexpr char kFirstFamilyNumber[] = "4560";
constexpr char kSecondFamilyNumber[] = "5120";

// The OEM models whose product names choose a manual (mode 2), and the one
// model with the three-letter manual.
constexpr BYTE kGeneralManualModels[] = {2, 4, 5, 6, 7, 8, 9, 10};
constexpr BYTE kFirstFamilyModels[] = {25, 28};
constexpr BYTE kSecondFamilyModels[] = {26, 27, 29};
constexpr int kThreeLetterManualModel = 32;
// Mode 5 knows one model of each family.
constexpr BYTE kFirstFamilyModel = 28;
constexpr BYTE kSecondFamilyModel = 29;

// Primary languages and sublanguages of the user's language id.
constexpr unsigned LANG_CHINESE = 4;
constexpr unsigned LANG_GERMAN = 7;
constexpr unsigned LANG_SPANISH = 10;
constexpr unsigned LANG_FRENCH = 12;
constexpr unsigned LANG_ITALIAN = 16;
constexpr unsigned LANG_JAPANESE = 17;
constexpr unsigned LANG_KOREAN = 18;
constexpr unsigned LANG_PORTUGUESE = 22;
constexpr unsigned LANG_RUSSIAN = 25;
constexpr unsigned LANG_TURKISH = 31;
constexpr unsigned SUBLANG_CHINESE_SIMPLIFIED = 2;
constexpr unsigned SUBLANG_PORTUGUESE_BRAZILIAN = 1;

unsigned Primary(LANGID language) { return language & 0x3FFu; }
unsigned Sublanguage(LANGID language) { return language >> 10; }
bool IsSimplifiedChinese(LANGID language) {
    return Primary(language) == LANG_CHINESE && Sublanguage(language) == SUBLANG_CHINESE_SIMPLIFIED;
}
bool IsBrazilianPortuguese(LANGID language) {
    return Primary(language) == LANG_PORTUGUESE && Sublanguage(language) == SUBLANG_PORTUGUESE_BRAZILIAN;
}

// The product word followed by `after`, appended in place: GCC 12 at -O2
// takes a short string moved out of operator+ for an overrun
// (-Warray-bounds) where there is none.
std::string Product(std::initializer_list<std::string_view> after = {}) {
    std::string name = kProductWord;
    for (std::string_view part : after) name += part;
    return name;
}

std::string CompiledHelpName(LANGID language, const std::string& helpFolder) {
    const std::string english = Product({"-ENG.chm"});
    const char* code = nullptr;
    switch (Primary(language)) {
    case LANG_CHINESE: code = IsSimplifiedChinese(language) ? "CHN" : "ENG"; break;
    case LANG_GERMAN: code = "DEU"; break;
    case LANG_SPANISH: code = "ESP"; break;
    case LANG_FRENCH: code = "FRA"; break;
    case LANG_ITALIAN: code = "ITA"; break;
    case LANG_JAPANESE: code = "JPN"; break;
    case LANG_KOREAN: code = "KOR"; break;
    case LANG_PORTUGUESE: code = IsBrazilianPortuguese(language) ? "PTB" : "ENG"; break;
    case LANG_RUSSIAN: code = "RUS"; break;
    case LANG_TURKISH: code = "TRK"; break;
    default: {
        // Another language's file, named by its language id, when one is there.
        const std::string folder = helpFolder.substr(0, helpFolder.size() - 1);
        const std::string name = AppIni().GetLangFile(folder, Product() + "-", ".chm");
        return name.empty() ? english : name;
    }
    }
    return Product({"-", code, ".chm"});
}

std::string HtmlPageName(LANGID language) {
    const char* folder = "English";
    switch (Primary(language)) {
    case LANG_CHINESE:
        if (IsSimplifiedChinese(language)) folder = "Chinese(Simplified)";
        break;
    case LANG_GERMAN: folder = "German"; break;
    case LANG_SPANISH: folder = "Spanish"; break;
    case LANG_FRENCH: folder = "French"; break;
    case LANG_ITALIAN: folder = "Italian"; break;
    case LANG_KOREAN: folder = "Korean"; break;
    case LANG_PORTUGUESE:
        if (IsBrazilianPortuguese(language)) folder = "Brazilian Portuguese";
        break;
    case LANG_RUSSIAN: folder = "Russian"; break;
    case LANG_TURKISH: folder = "Turkish"; break;
    default: break;
    }
    return std::string(folder) + "/" + Product() + ".htm";
}

// The language letters of the manuals; none for a Portuguese other than
// Brazilian, which has no manual.
std::optional<std::string> ManualLetter(LANGID language) {
    switch (Primary(language)) {
    case LANG_CHINESE: return IsSimplifiedChinese(language) ? "c" : "e";
    case LANG_GERMAN: return "g";
    case LANG_SPANISH: return "s";
    case LANG_FRENCH: return "f";
    case LANG_ITALIAN: return "i";
    case LANG_JAPANESE: return "j";
    case LANG_KOREAN: return "k";
    case LANG_PORTUGUESE: return IsBrazilianPortuguese(language) ? std::optional<std::string>("ptb") : std::nullopt;
    case LANG_RUSSIAN: return "r";
    default: return "e";
    }
}

// The three-letter codes of the manual of model code 32.
std::optional<std::string> ManualLanguageCode(LANGID language) {
    switch (Primary(language)) {
    case LANG_GERMAN: return "deu";
    case LANG_SPANISH: return "esp";
    case LANG_FRENCH: return "fra";
    case LANG_ITALIAN: return "ita";
    case LANG_PORTUGUESE: return IsBrazilianPortuguese(language) ? std::optional<std::string>("ptb") : std::nullopt;
    case LANG_RUSSIAN: return "rus";
    default: return "enu";
    }
}

enum class ManualFamily { None, General, First, Second, ThreeLetter };

bool Contains(std::span<const BYTE> codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

ManualFamily FamilyOfModel(int code) {
    if (Contains(kGeneralManualModels, code)) return ManualFamily::General;
    if (Contains(kFirstFamilyModels, code)) return ManualFamily::First;
    if (Contains(kSecondFamilyModels, code)) return ManualFamily::Second;
    if (code == kThreeLetterManualModel) return ManualFamily::ThreeLetter;
    return ManualFamily::None;
}

// The product identification begins, byte for byte, with the product name
// of the model.
bool BeginsWithNameOf(const std::string& product, BYTE code) {
    const std::string_view name = GetModelName(code);
    return !name.empty() && std::string_view(product).starts_with(name);
}

bool BeginsWithNameOf(const std::string& product, std::span<const BYTE> codes) {
    return std::any_of(codes.begin(), codes.end(), [&](BYTE code) { return BeginsWithNameOf(product, code); });
}

ManualFamily FamilyOfProduct(const std::string& product) {
    if (BeginsWithNameOf(product, kGeneralManualModels)) return ManualFamily::General;
    if (BeginsWithNameOf(product, kFirstFamilyModels)) return ManualFamily::First;
    if (BeginsWithNameOf(product, kSecondFamilyModels)) return ManualFamily::Second;
    return ManualFamily::None;
}

// The manual's name in the language; empty when the family has none for it.
std::string ManualName(ManualFamily family, LANGID language) {
    const std::optional<std::string> letter =
        family == ManualFamily::ThreeLetter ? ManualLanguageCode(language) : ManualLetter(language);
    if (!letter) return {};
    switch (family) {
    case ManualFamily::General:
    case ManualFamily::ThreeLetter: return Product({"-", *letter, ".pdf"});
    case ManualFamily::First: return Product({kFirstFamilyNumber, "-", *letter, ".pdf"});
    case ManualFamily::Second: return Product({kSecondFamilyNumber, "-", *letter, ".pdf"});
    case ManualFamily::None: break;
    }
    return {};
}

std::string EnglishManualName(ManualFamily family) {
    constexpr LANGID kEnglish = 0x0409;
    return ManualName(family, kEnglish);
}

// The chosen manual when it is there, else the family's English one; an
// empty name stays empty.
std::string ExistingOrEnglish(const std::string& name, ManualFamily family, const std::string& helpFolder) {
    if (name.empty() || PathExists(helpFolder + name)) return name;
    return EnglishManualName(family);
}

std::string ModeTwoManual(const HelpRequest& request, const std::string& helpFolder) {
    ManualFamily family = ManualFamily::None;
    if (request.modelCode != 0)
        family = FamilyOfModel(request.modelCode);
    else if (request.savedProduct)
        family = FamilyOfProduct(*request.savedProduct);
    if (family == ManualFamily::None) return {};
    return ExistingOrEnglish(ManualName(family, request.language), family, helpFolder);
}

// The window's scanner is of the model; without one, the saved choice is.
bool IsModel(const HelpRequest& request, BYTE code) {
    if (request.modelCode != 0) return request.modelCode == code;
    return request.savedProduct && BeginsWithNameOf(*request.savedProduct, code);
}

std::string ModeFiveManual(const HelpRequest& request, const std::string& helpFolder) {
    std::string base = Product();
    if (IsModel(request, kFirstFamilyModel))
        base += kFirstFamilyNumber;
    else if (IsModel(request, kSecondFamilyModel))
        base += kSecondFamilyNumber;
    // A Portuguese other than Brazilian has no letter: the bare base name,
    // which is no manual, so the English one follows.
    const std::optional<std::string> letter = ManualLetter(request.language);
    const std::string name = letter ? base + "-" + *letter + ".pdf" : base;
    return PathExists(helpFolder + name) ? name : base + "-e.pdf";
}

std::string ManualFor(const HelpRequest& request, const std::string& helpFolder) {
    switch (request.oemMode) {
    case 2: return ModeTwoManual(request, helpFolder);
    case 5: return ModeFiveManual(request, helpFolder);
    case 6: return Product({"-c.pdf"});
    default: return ExistingOrEnglish(ManualName(ManualFamily::General, request.language), ManualFamily::General,
                                      helpFolder);
    }
}


}  // namespace

std::string FindHelpFolder(const std::string& programFolder) {
    const std::string found = FindFolderIgnoringCase(programFolder, "help");
    return programFolder + (found.empty() ? std::string("Help") : found) + "/";
}

HelpDocument ChooseHelpDocument(const HelpRequest& request, const std::string& helpFolder) {
    if (request.oemMode == 0)
        return {HelpKind::CompiledHelp, helpFolder + CompiledHelpName(request.language, helpFolder)};
    if (request.oemMode == 3) return {HelpKind::HtmlPage, helpFolder + HtmlPageName(request.language)};
    const std::string name = ManualFor(request, helpFolder);
    if (name.empty()) return {HelpKind::Folder, helpFolder};
    return {HelpKind::Manual, helpFolder + name};
}
