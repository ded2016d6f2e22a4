#pragma once
// The buffers of a family that keeps its whole shading area as one image of
// equal 64 KiB planes and decodes it into arrays of one size: the image,
// the arrays, and the CSV glue the families share (the raw file of the
// planes; the decoded file of the arrays, one column an array).
//
// The image and the arrays exist only between AllocBuffers and FreeBuffers;
// the operations that need them refuse with 0 when they are missing, and
// never touch memory outside them.
#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "shading/ShadingCsvFile.h"

template <DWORD ImageSize, DWORD PlaneSize, size_t ArrayCount, size_t ArrayEntries>
class ShadingAreaBuffers {
public:
    static constexpr DWORD kImageSize = ImageSize;
    static constexpr DWORD kPlaneSize = PlaneSize;
    static constexpr int kPlaneCount = static_cast<int>(ImageSize / PlaneSize);
    static constexpr size_t kArrayCount = ArrayCount;
    static constexpr size_t kArrayEntries = ArrayEntries;
    // The raw CSV file: a row a plane offset, a column a plane.
    static constexpr int kRawCsvRows = static_cast<int>(PlaneSize);
    static constexpr int kRawCsvColumns = kPlaneCount;
    static_assert(ImageSize % PlaneSize == 0, "the image is made of whole planes");

    // The image (all 0xFF) and every array (all 0); buffers held already
    // are reused. 0 when memory runs out: then nothing is held.
    BOOL AllocBuffers() {
        try {
            m_image.assign(ImageSize, 0xFF);
            for (auto& array : m_arrays) array.assign(ArrayEntries, 0);
            return 1;
        } catch (const std::bad_alloc&) {
            FreeBuffers();
            return 0;
        }
    }

    void FreeBuffers() {
        std::vector<BYTE>().swap(m_image);
        for (auto& array : m_arrays) std::vector<WORD>().swap(array);
    }

    // Plane `index` of the image; null when the image is not held.
    BYTE* Plane(int index) {
        if (m_image.size() < ImageSize) return nullptr;
        return m_image.data() + static_cast<size_t>(index) * PlaneSize;
    }
    // One array, empty when it is not held.
    std::span<WORD> ArrayOf(int index) { return m_arrays[static_cast<size_t>(index)]; }
    std::span<const WORD> ArrayOf(int index) const { return m_arrays[static_cast<size_t>(index)]; }

    // The raw file (ShadingRawCsv), no header line, CR LF lines: column k of
    // row r the image byte at plane k - 1, offset r. They need the image.
    // The loader checks the whole file before anything changes: a file that
    // cannot be opened (its system text shown when `showErrors`) or is
    // refused (wrong row or column count, a field that is not a number of
    // 0-255; the reason, with its row and column, shown when `showErrors`)
    // gives 0 with the image untouched. The saver writes beside the target
    // under a temporary name and renames over it only when complete; an
    // open failure shows its text when `showErrors`, a write or rename
    // failure always does.
    BOOL LoadRawCsv(const std::string& path, BOOL showErrors) {
        if (m_image.size() != ImageSize) return 0;
        BYTE* planes[kRawCsvColumns];
        for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
        return shading_csv::ReadColumns(path, showErrors, {.rows = kRawCsvRows, .columns = kRawCsvColumns},
                                        shading_csv::NumbersUpTo(kByteMax), planes);
    }
    BOOL SaveRawCsv(const std::string& path, BOOL showErrors) {
        if (m_image.size() != ImageSize) return 0;
        const BYTE* planes[kRawCsvColumns];
        for (int p = 0; p < kRawCsvColumns; ++p) planes[p] = Plane(p);
        return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
            if constexpr (kRawCsvColumns == 5)
                csv.WriteByteColumns5(planes[0], planes[1], planes[2], planes[3], planes[4], kRawCsvRows);
            else
                csv.WriteByteColumns10(planes, kRawCsvRows);
        });
    }

    std::vector<BYTE> m_image;  // the shading area; empty when not held

protected:
    static_assert(kRawCsvColumns == 5 || kRawCsvColumns == 10, "the raw file has a writer of this width");
    static constexpr unsigned kByteMax = 255;

    ShadingAreaBuffers() = default;
    ShadingAreaBuffers(const ShadingAreaBuffers&) = delete;
    ShadingAreaBuffers& operator=(const ShadingAreaBuffers&) = delete;
    ~ShadingAreaBuffers() = default;

    // The image and every array held at full size.
    bool HoldsBuffers() const {
        if (m_image.size() != ImageSize) return false;
        return std::all_of(m_arrays.begin(), m_arrays.end(),
                           [](const std::vector<WORD>& array) { return array.size() >= ArrayEntries; });
    }

    // The decoded file, `rows` rows of one column an array: column c is
    // array columnArray(c), row r its entry r, its fields 0 to
    // columnMax(c). Loaded and saved as the raw file is; they need every
    // buffer held.
    BOOL LoadArrayCsv(const std::string& path, BOOL showErrors, int rows, int (*columnArray)(int),
                      unsigned (*columnMax)(int)) {
        if (!HoldsBuffers()) return 0;
        WORD* to[ArrayCount];
        for (size_t column = 0; column < ArrayCount; ++column) to[column] = ArrayColumn(columnArray, column);
        return shading_csv::ReadColumns(
            path, showErrors, {.rows = rows, .columns = static_cast<int>(ArrayCount)},
            [columnMax](int, int column) { return shading_csv::FieldRule{false, columnMax(column)}; }, to);
    }
    BOOL SaveArrayCsv(const std::string& path, BOOL showErrors, int rows, int (*columnArray)(int)) {
        if (!HoldsBuffers()) return 0;
        const WORD* columns[ArrayCount];
        for (size_t column = 0; column < ArrayCount; ++column) columns[column] = ArrayColumn(columnArray, column);
        return shading_csv::Write(path, showErrors, [&](CCsvFile& csv) {
            csv.WriteWordTable(columns, static_cast<int>(ArrayCount), rows);
        });
    }

    std::array<std::vector<WORD>, ArrayCount> m_arrays;

private:
    WORD* ArrayColumn(int (*columnArray)(int), size_t column) {
        return m_arrays[static_cast<size_t>(columnArray(static_cast<int>(column)))].data();
    }
};
