#include "imaging/SensorLineCsv.h"

#include <cstdio>

#include "foundation/CCsvFile.h"
#include "imaging/SensorLineDesignations.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/ui/MessageService.h"

namespace {

// The file error as the system words it, within a message box's limit.
void ShowFileError(const CException& e) {
    char text[256];
    if (!e.GetErrorMessage(text, sizeof(text))) std::snprintf(text, sizeof(text), "File error");
    AfxMessageBox(text, MB_OK);
}

// Values per row as the line was measured: the focus-switch models and
// codes 55, 56 give one value per pixel in focus-data mode and a red,
// green, blue triple in image-output mode.
int RowColumns(int modelCode, BOOL focusMode) {
    const SensorLineModel* model = FindSensorLineModel(modelCode);
    if (model == nullptr) return 1;
    if (model->columns == 0) return focusMode ? 1 : 3;
    return model->columns;
}

void WriteSide(CCsvFile& csv, CFile& file, const SensorLines& lines, int side, int columns, int rows) {
    csv.BeginLine(file);
    if (columns == 1) {
        csv.WriteWordColumn(lines[side].data(), rows);
    } else {
        csv.WriteWordColumns3(lines[side].data(), lines[2 + side].data(), lines[4 + side].data(), rows);
    }
}

void WriteText(CCsvFile& csv, CFile& file, const std::string& text) {
    csv.BeginLine(file);
    csv.AddFieldString(text);
    csv.WriteLine(file);
}

}  // namespace

std::string SensorLineDesignation(int modelCode, const std::string& productId, const SensorLineSettings& settings) {
    const SensorLineModel* model = FindSensorLineModel(modelCode);
    if (model == nullptr) return std::string(SensorLineTestDesignation(settings.measureMode));
    std::string text(SensorLineStem(*model, productId));
    if (model->resolutionPixels == 0) {
        // A fixed-pixel model names its stem only over one of its own pixel
        // counts; a line of any other length is a test line.
        if (settings.pixels == model->stemPixels) return text;
        if (model->imageOutPixels != 0 && settings.pixels == model->imageOutPixels)
            return text.append(kImageOutSuffix);
        return std::string(SensorLineTestDesignation(settings.measureMode));
    }
    text.append(settings.resolution != 0 ? k600DpiSuffix : k300DpiSuffix);
    if (model->grey && settings.resolution != 0 && settings.colorMode != 0) text.append(kGreySuffix);
    if (model->shading && settings.shadingRevice != 0) text.append(kShadingSuffix);
    return text;
}

BOOL WriteSensorLineCsv(const std::string& path, const SensorLines& lines, const SensorLineSettings& settings,
                        int modelCode, const std::string& productId) {
    // The arrays end at kSensorLineSamples: a longer line (the debug width
    // override can ask for one) cannot be saved whole, and is not saved cut.
    if (settings.pixels < 0 || settings.pixels > kSensorLineSamples) {
        AfxMessageBox("The line has " + std::to_string(settings.pixels) + " pixels; a sensor-line file holds 0 to " +
                          std::to_string(kSensorLineSamples) + ". Nothing was saved.",
                      MB_OK);
        return FALSE;
    }
    const std::string designation = SensorLineDesignation(modelCode, productId, settings);
    const int columns = RowColumns(modelCode, settings.focusMode);

    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeBinary,
                   &openError)) {
        ShowFileError(openError);
        return FALSE;
    }
    CCsvFile& csv = g_csvCisFocus;
    try {
        WriteText(csv, file, "MODEL:" + designation);
        WriteText(csv, file, "FRONT_DATA");
        WriteSide(csv, file, lines, 0, columns, settings.pixels);
        WriteText(csv, file, "BACK_DATA");
        WriteSide(csv, file, lines, 1, columns, settings.pixels);
        file.Close();
    } catch (const CFileException& e) {
        // What was written so far stays; the box comes after the close.
        file.Abort();
        ShowFileError(e);
        return FALSE;
    }
    return TRUE;
}
