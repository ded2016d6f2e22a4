// The loader of the sensor-line data file. The model line decides the
// layout; where it leaves the row count or the values per row open (the VMDK
// and Ostra test lines, and the models whose data mode chose the layout), the
// file's own rows tell, and both blocks must agree. The other test lines have
// no layout: they load as an empty line. Anything else is refused whole.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/SensorLineCsv.h"
#include "foundation/CCsvFile.h"
#include "imaging/SensorLineDesignations.h"
#include "platform/CException.h"
#include "platform/CFile.h"

namespace {

// What a designation says of its file: the layout of both blocks and the
// settings the file was written with.
struct Layout {
    int columns = 0;  // 1 or 3; 0: the first row tells
    int rows = 0;     // per side; kRowsFromFile: the front block tells
    bool storesPixels = false;
    int resolution = -1;  // -1: not stored
    int colorMode = -1;
    int shadingRevice = -1;
    int measureMode = -1;
    // No layout to read the blocks with (the white, MTF and other test
    // lines): the lines load as zeros and nothing is stored.
    bool empty = false;
};

// A model's resolution forms: " 600DPI" or " 300DPI", " GRAY" after
// " 600DPI" where the model takes it, then " SH" where it takes it.
std::optional<Layout> ResolutionForm(const SensorLineModel& model, std::string_view suffix) {
    Layout layout;
    if (suffix.starts_with(k600DpiSuffix)) {
        layout.resolution = 1;
        suffix.remove_prefix(k600DpiSuffix.size());
    } else if (suffix.starts_with(k300DpiSuffix)) {
        layout.resolution = 0;
        suffix.remove_prefix(k300DpiSuffix.size());
    } else {
        return std::nullopt;
    }
    if (model.grey && layout.resolution == 1) {
        // Grey is only written at 600 dpi, so only there does the file tell it.
        layout.colorMode = suffix.starts_with(kGreySuffix) ? 1 : 0;
        if (layout.colorMode == 1) suffix.remove_prefix(kGreySuffix.size());
    }
    if (model.shading) {
        layout.shadingRevice = suffix.starts_with(kShadingSuffix) ? 1 : 0;
        if (layout.shadingRevice == 1) suffix.remove_prefix(kShadingSuffix.size());
    }
    if (!suffix.empty()) return std::nullopt;
    layout.columns = model.columns;
    layout.storesPixels = true;
    layout.rows = model.resolutionPixels == kRowsFromFile ? kRowsFromFile
                  : layout.resolution == 1                ? model.resolutionPixels
                                                          : model.resolutionPixels / 2;
    return layout;
}

std::optional<Layout> ModelForm(const SensorLineModel& model, std::string_view suffix) {
    Layout layout;
    layout.columns = model.columns;
    if (suffix.empty() && model.stemPixels != 0) {
        layout.rows = model.stemPixels;
        return layout;
    }
    if (suffix == kImageOutSuffix && model.imageOutPixels != 0) {
        layout.rows = model.imageOutPixels;
        return layout;
    }
    if (model.resolutionPixels != 0) return ResolutionForm(model, suffix);
    return std::nullopt;
}

std::optional<Layout> FindLayout(std::string_view designation) {
    int measureMode = 0;
    if (FindSensorLineTestDesignation(designation, measureMode)) {
        Layout layout;
        if (measureMode != 2 && measureMode != 3) {
            layout.empty = true;
            return layout;
        }
        // A VMDK or Ostra line is as long as the dialog's line was; the file tells.
        layout.rows = kRowsFromFile;
        layout.storesPixels = true;
        layout.measureMode = measureMode;
        return layout;
    }
    for (const SensorLineOlderDesignation& older : SensorLineOlderDesignations()) {
        if (designation == older.text) {
            Layout layout;
            layout.columns = older.columns;
            layout.rows = older.rows;
            return layout;
        }
    }
    for (const SensorLineModel& model : SensorLineModels()) {
        const auto stemFits = [&](std::string_view stem) -> std::optional<Layout> {
            if (!designation.starts_with(stem)) return std::nullopt;
            return ModelForm(model, designation.substr(stem.size()));
        };
        if (auto layout = stemFits(model.base)) return layout;
        for (std::string_view variant : SensorLineVariants(model))
            if (auto layout = stemFits(variant)) return layout;
    }
    return std::nullopt;
}

// Raised inside the loader for a file it refuses; carries the reason.
struct Refusal {
    std::string reason;
};

class BlockReader {
public:
    BlockReader(CFile& file, CCsvFile& csv) : m_file(file), m_csv(csv) {}

    // Makes the next non-empty line current; false at the end of the file.
    bool NextLine() {
        try {
            m_csv.ReadLine(m_file);
        } catch (const CUserException&) {
            return false;
        }
        return true;
    }

    std::string FirstField() {
        std::string field;
        m_csv.GetField(field);
        return field;
    }

    // Reads the rows of one side from the current line on into the side's
    // arrays, up to the line whose first field is `endMarker` (empty: the end
    // of the file). Returns the rows read; the marker line is current then.
    int ReadBlock(const char* sideName, SensorLines& lines, int side, int& columns, std::string_view endMarker,
                  bool& sawMarker) {
        sawMarker = false;
        int row = 0;
        for (;;) {
            std::string fields[3];
            int count = 0;
            std::string field;
            while (count <= 3 && m_csv.GetField(field)) {
                if (count < 3) fields[count] = field;
                ++count;
            }
            if (!endMarker.empty() && count >= 1 && fields[0] == endMarker) {
                sawMarker = true;
                return row;
            }
            const std::string where = std::string(sideName) + " row " + std::to_string(row + 1);
            if (row >= kSensorLineSamples)
                throw Refusal{"The " + std::string(sideName) + " block holds more than " +
                              std::to_string(kSensorLineSamples) + " rows."};
            if (columns == 0) {
                if (count != 1 && count != 3)
                    throw Refusal{Capitalised(where) + " holds " + Values(count) + "; a row holds 1 or 3."};
                columns = count;
            }
            if (count != columns)
                throw Refusal{Capitalised(where) + " holds " + Values(count) + " where the model line calls for " +
                              std::to_string(columns) + "."};
            const size_t at = static_cast<size_t>(row);
            for (int c = 0; c < columns; ++c) lines[static_cast<size_t>(side + 2 * c)][at] = Number(fields[c], where);
            ++row;
            if (!NextLine()) return row;
        }
    }

private:
    static std::string Values(int count) {
        if (count > 3) return "more than 3 values";
        return std::to_string(count) + (count == 1 ? " value" : " values");
    }

    static std::string Capitalised(std::string text) {
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    }

    // A value: decimal digits alone, 0 to 65535.
    static WORD Number(const std::string& field, const std::string& where) {
        unsigned value = 0;
        bool ok = !field.empty() && field.size() <= 5;
        for (char c : field) {
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (!ok || value > 0xFFFF)
            throw Refusal{Capitalised(where) + ": \"" + field.substr(0, 32) + "\" is not a number from 0 to 65535."};
        return static_cast<WORD>(value);
    }

    CFile& m_file;
    CCsvFile& m_csv;
};

std::string RowCount(int rows) { return std::to_string(rows) + (rows == 1 ? " row" : " rows"); }

void Store(const Layout& layout, int rows, SensorLineSettings& settings) {
    if (layout.storesPixels) settings.pixels = rows;
    if (layout.resolution >= 0) settings.resolution = layout.resolution;
    if (layout.colorMode >= 0) settings.colorMode = layout.colorMode;
    if (layout.shadingRevice >= 0) settings.shadingRevice = layout.shadingRevice;
    if (layout.measureMode >= 0) settings.measureMode = layout.measureMode;
}

}  // namespace

SensorLineLoad LoadSensorLineCsv(const std::string& path, SensorLines& lines, SensorLineSettings& settings,
                                 std::string& error) {
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyRead | CFile::typeBinary, &openError)) {
        error = openError.GetMessage();
        return SensorLineLoad::Unopenable;
    }
    // Everything goes into these first: a refused file changes nothing.
    auto loaded = std::make_unique<SensorLines>();
    SensorLineSettings stored = settings;
    try {
        BlockReader reader(file, g_csvCisFocus);
        if (!reader.NextLine()) throw Refusal{"The file is empty."};
        const std::string header = reader.FirstField();
        if (!header.starts_with("MODEL:")) throw Refusal{"The first line does not begin with \"MODEL:\"."};
        const std::optional<Layout> layout = FindLayout(std::string_view(header).substr(6));
        if (!layout) throw Refusal{"The model line \"" + header.substr(0, 64) + "\" names no known layout."};
        if (!reader.NextLine() || reader.FirstField() != "FRONT_DATA")
            throw Refusal{"The second line is not \"FRONT_DATA\"."};
        if (layout->empty) {
            lines = *loaded;
            return SensorLineLoad::Loaded;
        }

        int columns = layout->columns;
        bool sawMarker = false;
        int frontRows = 0;
        if (reader.NextLine()) frontRows = reader.ReadBlock("front", *loaded, 0, columns, "BACK_DATA", sawMarker);
        if (!sawMarker) throw Refusal{"The file ends before the \"BACK_DATA\" line."};
        if (layout->rows != kRowsFromFile && frontRows != layout->rows)
            throw Refusal{"The front block holds " + RowCount(frontRows) + " where \"" + header + "\" has " +
                          std::to_string(layout->rows) + "."};

        int backRows = 0;
        if (reader.NextLine()) backRows = reader.ReadBlock("back", *loaded, 1, columns, {}, sawMarker);
        if (backRows != frontRows)
            throw Refusal{"The back block holds " + RowCount(backRows) + " where the front block holds " +
                          RowCount(frontRows) + "."};
        Store(*layout, frontRows, stored);
    } catch (const Refusal& refusal) {
        error = refusal.reason;
        return SensorLineLoad::Refused;
    } catch (const CException& e) {
        // A read error of the file, or a line too long for memory.
        error = "The file cannot be read: " + e.GetMessage();
        return SensorLineLoad::Refused;
    }
    lines = *loaded;
    settings = stored;
    return SensorLineLoad::Loaded;
}
