/*
 * Reloads a combo box from a zero-terminated id list; a null list still leaves the box emptied.
 */
#include "app/FillComboFromStringIds.h"

#include "platform/ui/Controls.h"
#include "resources/CResIni.h"

void FillComboFromStringIds(CComboBox* combo, const UINT* ids) {
    if (!combo) return;
    combo->ResetContent();
    if (!ids) return;
    const CResIni& ini = AppIni();
    for (const UINT* id = ids; *id != 0; ++id) combo->AddString(ini.LoadStringEX(*id));
}
