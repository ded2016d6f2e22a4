#pragma once
// The common frame of the families that read their whole shading area in
// small blocks and write it back in one command: binding the scanner, and
// the dialog's Get and Put between the flash and a CSV file. `Data` is the
// family's object (its buffers from ShadingAreaBuffers, its CSV savers and
// loaders, its UnpackImage and PackImage, and the constants kImageSize,
// kReadBlockSize and kDefaultAddress).
#include <algorithm>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "foundation/DebugSettings.h"
#include "platform/WinTypes.h"
#include "shading/ShadingFlashPut.h"
#include "shading/ShadingObjectKind.h"

// Reads the area at `address` into `area` (its size is the area's) in
// maintenance mode, `blockSize` bytes a command. 0 at the first command
// that fails (the device layer has shown why).
BOOL ReadShadingArea(CScannerInfo& scanner, DWORD address, DWORD blockSize, std::span<BYTE> area);

// Binds the scanner (not owned) and takes the flash address ([Debug]
// ShadingDataAddress unless it is -1, else the family's default); forgets
// the buffers; debug flag 0, raw flag 1.
template <class Data>
void InitShadingArea(Data& data, CScannerInfo* scanner) {
    data.m_pScanner = scanner;
    DebugSettings settings{};
    settings.ReadDebugSettings();
    data.m_dwFlashAddress = ShadingAddressWithOverride(settings.ShadingDataAddress, Data::kDefaultAddress);
    data.FreeBuffers();
    data.m_bDebug = 0;
    data.m_bRawData = 1;
}

// The dialog's Get: reads the whole area and saves it as a raw CSV file
// when the raw flag is set, else decoded. The buffers are held only for
// the save. 0 when a command failed, memory ran out or the save failed; a
// failed read changes nothing in the object.
template <class Data>
BOOL GetShadingAreaFile(Data& data, const std::string& path) {
    if (!data.m_pScanner) return 0;
    // Read into a buffer of its own first, so that a failed read leaves
    // whatever the object holds as it was.
    std::vector<BYTE> area;
    try {
        area.resize(Data::kImageSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!ReadShadingArea(*data.m_pScanner, data.m_dwFlashAddress, Data::kReadBlockSize, area)) return 0;
    if (!data.AllocBuffers()) return 0;
    std::copy(area.begin(), area.end(), data.m_image.begin());
    BOOL saved = 0;
    if (data.m_bRawData) {
        saved = data.SaveRawCsv(path, 1);
    } else {
        data.UnpackImage();
        saved = data.SaveCsv(path, 1);
    }
    data.FreeBuffers();
    return saved;
}

// The dialog's Put: AllocBuffers, the file loaded whole (raw flag set:
// LoadRawCsv; else LoadCsv and PackImage), the area written in one command
// in maintenance mode with the scanner reserved (unless a reservation is
// held already), FreeBuffers. A file the loader refuses writes nothing. 1
// when written.
template <class Data>
BOOL PutShadingAreaFile(Data& data, const std::string& path) {
    if (!data.m_pScanner) return 0;
    if (!data.AllocBuffers()) return 0;
    BOOL written = 0;
    if (data.m_bRawData ? data.LoadRawCsv(path, 1) : (data.LoadCsv(path, 1) && data.PackImage())) {
        static constexpr ShadingWritePiece kWhole[] = {{0, Data::kImageSize}};
        written = PutShadingImage(*data.m_pScanner, nullptr, ShadingFlashCommand::Write24, data.m_dwFlashAddress,
                                  kWhole, data.m_image);
    }
    data.FreeBuffers();
    return written;
}
