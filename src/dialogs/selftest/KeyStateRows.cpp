/*
 * Reads the sensor status page once and writes one text per row into the dialog's controls.
 */
#include "dialogs/selftest/KeyStateRows.h"

#include "device/commands/SensorReadCommands.h"
#include "dialogs/selftest/KeyTestTexts.h"
#include "resources/GetOnOffText.h"

bool ShowKeyStates(CWnd& dialog, CScannerInfo* scanner, std::span<const KeyStateRow> rows,
                   std::array<BYTE, 4>& status) {
    if (!scanner) return false;
    std::array<BYTE, 4> page{};
    if (!GetSensorStatus(scanner->hostAdapterId, scanner->targetId, page.data(), 0)) return false;
    // Copied only after a good read, so the caller keeps its previous page on failure.
    status = page;
    for (const KeyStateRow& row : rows) {
        // The row's byte index is not checked here and must be 0 to 3.
        const BYTE value = status[static_cast<std::size_t>(row.byte)];
        dialog.SetDlgItemText(static_cast<int>(row.value),
                              row.mask == 0 ? FormatSizeDetectorText(value) : GetOnOffText(value & row.mask));
    }
    return true;
}
