/*
 * Turns a device record into the scanner's identity and answers questions about its model.
 * IdentifyRecord finds the model row by product id, resets the object and fills in code,
 * connection and names; FinishIdentification then derives a flag from them. The predicates test
 * the model code against family sets, some also using the product name or option fields.
 */
#include "device/model/CScannerInfo.h"

#include <cstring>
#include <string_view>

#include "device/model/ModelFamilies.h"
#include "device/model/ModelTable.h"
#include "device/model/TextField.h"

CScannerInfo::CScannerInfo() = default;

void CScannerInfo::ResetIdentification() {
    // What the opener and the sleep dialogs set is not identification's.
    const int keepBrandKind = brandKind;
    // A field set outside identification must be both saved here and restored below, or the
    // assignment from the fresh object wipes it.
    const int keepIncludeSpecial = includeSpecial;
    const int keepNoSave = noSave;
    const int keepInterfaceFilter = interfaceFilter;
    const int keepPowerOffChoice = powerOffChoice;
    // Copied from one fresh object rather than built afresh each time.
    static const CScannerInfo kFresh;
    *this = kFresh;
    brandKind = keepBrandKind;
    includeSpecial = keepIncludeSpecial;
    noSave = keepNoSave;
    interfaceFilter = keepInterfaceFilter;
    powerOffChoice = keepPowerOffChoice;
}

BOOL CScannerInfo::IdentifyRecord(const DeviceRecord& record) {
    // Cleared before the lookup, so an unknown product leaves the object invalid. The other fields
    // then still hold the earlier device's values, and predicates that do not test valid still
    // answer for it.
    valid = 0;
    const std::string productId = NormalizeProductId(InquiryProductId(record.InquiryData));
    const ModelTableRow* row = FindModelRow(productId);
    if (!row) return 0;

    // Must precede the assignments below, which it would otherwise undo.
    ResetIdentification();
    modelCode = row->modelCode;
    valid = 1;

    switch (record.Kind) {
    case DEVICE_KIND_STI_USB:
        // Speed 1 gives kind 3, speed 3 gives 5, and any other speed gives 4.
        connectionKind = record.UsbSpeed == 1 ? 3 : record.UsbSpeed == 3 ? 5 : 4;
        break;
    case DEVICE_KIND_STI_SCSI:
        connectionKind = 2;
        hostAdapterId = 0;
        targetId = 0;
        break;
    case DEVICE_KIND_STI_NET:
        connectionKind = 6;
        hostAdapterId = 0;
        targetId = 0;
        break;
    default:
        // Only this branch takes the adapter and target numbers from the record.
        connectionKind = 1;
        hostAdapterId = record.HostAdapterId;
        targetId = record.TargetId;
        break;
    }

    // Offsets follow the standard SCSI inquiry layout: vendor in bytes 8 to 15, revision in bytes
    // 32 to 35.
    SetTextField(vendorId, record.InquiryData + 8, 8);
    // The normalized id is stored, the same text that found the model row; the name-list checks
    // below compare this field.
    SetTextField(productName, productId);
    SetTextField(productRevision, record.InquiryData + 32, 4);
    deviceRecord = record;
    static_assert(sizeof internalDeviceName == sizeof record.InternalName);
    std::memcpy(internalDeviceName, record.InternalName, sizeof internalDeviceName);
    // The copy may fill the whole array, so the last byte is forced to 0; a name without a
    // terminator loses its last character.
    internalDeviceName[sizeof internalDeviceName - 1] = 0;
    return 1;
}

// Needs modelCode and productName, so it must run after IdentifyRecord. The result is kept and
// does not follow later changes to the name.
void CScannerInfo::FinishIdentification() { hasAfterRollerCounters = HasAfterRollerCounters(); }

void CScannerInfo::ClearVersionInfo() {
    SetTextField(firmwareVersion, "");
    SetTextField(firmwareSuffix, "");
    // The name goes too, so predicates that use productName no longer see the identified product.
    SetTextField(productName, "");
}

// The dialogs store what they have just written to the scanner: the value
// is the scanner's from then on, read or not at identification.
void CScannerInfo::SetBuzzer(BYTE value) {
    buzzerSetting = value;
    buzzerRead = TRUE;
}

void CScannerInfo::SetPaperDetectSize(BYTE value) {
    paperDetectSize = value;
    paperDetectSizeRead = TRUE;
}

void CScannerInfo::SetCompatibleIds(BYTE compatibleModel, BYTE newDeviceClass) {
    secondClassId = compatibleModel;
    deviceClass = newDeviceClass;
    deviceClassRead = TRUE;
}

// ---- Model-family predicates ----

BOOL CScannerInfo::IsModelCode47to53() const { return ModelFamily::Codes47to53.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode57or59or60() const {
    return ModelFamily::Codes57or59or60.Contains(modelCode);
}
BOOL CScannerInfo::IsModelCode58or61() const { return ModelFamily::Codes58or61.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode62to66() const { return ModelFamily::Codes62to66.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode67to70() const { return ModelFamily::Codes67to70.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode71to73() const { return ModelFamily::Codes71to73.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode74() const { return ModelFamily::Code74.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode75to78() const { return ModelFamily::Codes75to78.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode79to83() const { return ModelFamily::Codes79to83.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode67to85() const { return ModelFamily::Codes67to85.Contains(modelCode); }
BOOL CScannerInfo::IsModelCode68or70or76or78() const {
    return ModelFamily::Codes68or70or76or78.Contains(modelCode);
}
BOOL CScannerInfo::IsModelCode67or69or75or77() const {
    return ModelFamily::Codes67or69or75or77.Contains(modelCode);
}
BOOL CScannerInfo::HasLanInterface() const { return ModelFamily::LanInterface.Contains(modelCode); }
BOOL CScannerInfo::HasWiredLanOnly() const { return ModelFamily::WiredLanOnly.Contains(modelCode); }
BOOL CScannerInfo::HasWirelessLan() const { return ModelFamily::WirelessLan.Contains(modelCode); }

BOOL CScannerInfo::IsModelCode85BaseModel() const {
    // The code alone is not enough: the name must begin with the table's name for 85, and further
    // text may follow.
    return modelCode == 85 && std::string_view(productName).starts_with(GetModelName(85));
}

BOOL CScannerInfo::IsModelCode13WithBoard5() const {
    return modelCode == 13 && controlBoardVersion >= 5;
}

BOOL CScannerInfo::IsFlatbedOptionSupported() const {
    if (valid != 1) return 0;
    // Code 44 needs no option unit, so it counts as supported, and below as connected, whenever
    // the record is valid.
    if (modelCode == 44) return 1;
    return ModelFamily::FlatbedOptionCapable.Contains(modelCode) && optionUnitPresent != 0;
}

BOOL CScannerInfo::IsFlatbedConnected() const {
    if (valid != 1) return 0;
    if (modelCode == 44) return 1;
    // OptFlatbed alone is not enough; the model must also support the option and have its unit
    // present.
    return IsFlatbedOptionSupported() && OptFlatbed != 0;
}

BOOL CScannerInfo::HasAfterRollerCounters() const {
    // Being on the name list turns the feature off. Each family has its own list, and a code in
    // both families is decided by list A.
    if (ModelFamily::AfterRollerCounters.Contains(modelCode))
        return !IsOnNameList(productName, OemNameListA);
    if (ModelFamily::AfterRollerCountersOemB.Contains(modelCode))
        return !IsOnNameList(productName, OemNameListB);
    return 0;
}

BOOL CScannerInfo::IsOemVariantForBrandMode() const {
    if (brandKind != 1 && brandKind != 3) return 0;
    // Here being on list A is required, the reverse of the test in HasAfterRollerCounters.
    return ModelFamily::OemVariantForBrandMode.Contains(modelCode) &&
           IsOnNameList(productName, OemNameListA);
}

BOOL CScannerInfo::IsSimulatedOptionUnitPresent() const {
    // Goes by model and name only; unlike IsFlatbedOptionSupported, it consults neither valid nor
    // optionUnitPresent.
    return ModelFamily::FlatbedOptionCapable.Contains(modelCode) &&
           !IsOnNameList(productName, SimulationOemNameList);
}
