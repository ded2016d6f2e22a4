#include "foundation/DebugSettings.h"

#include <string>

#include "foundation/ModuleDir.h"
#include "platform/ProfileFile.h"

void DebugSettings::ReadDebugSettings() {
    // Without a known program folder no file is read: every field takes its default.
    const std::string path = ProgramFolderFilePath("Dorvik.ini");

    // One reading of the file answers all the keys: the same values as a
    // profile read per key, without reading the file 33 times.
    const auto file = ProfileFile::Read(path);
    const ProfileFile& ini = *file;
    auto read = [&](const char* section, const char* key, int def) {
        return static_cast<int>(ini.GetInt(section, key, def));
    };

    SimpleShading = read("Debug", "SimpleShading", 0);
    Shipment = read("Debug", "Shipment", 0);
    InitEEPROM = read("Debug", "InitEEPROM", 0);
    Aging = read("Debug", "Aging", 0);
    ScsiId = read("Debug", "ScsiId", 0);
    Factory[2] = Factory[3] = '\0';
    ini.GetString("Debug", "Factory", "", Factory, 2);
    CarriageTest = read("Debug", "CarriageTest", -1);
    OEM = read("Debug", "OEM", 0);
    if (OEM == 0) OEM = read("Debug", "TKZ", 0);
    CISFocusBack = read("Debug", "CISFocusBack", 0);
    MaxFeedSpeed = read("Debug", "MaxFeedSpeed", 1750);
    CISFocusWidth = read("Debug", "CISFocusWidth", 0);
    CISFocusLRMargin = read("Debug", "CISFocusLRMargin", 0);
    CISFocusLMTFRevPow = read("Debug", "CISFocusLMTFRevPow", 100);
    ShadingDataAddress = read("Debug", "ShadingDataAddress", -1);
    DispOnly = read("Setup", "DispOnly", 0);
    DobleFeedChangeDisable = read("Debug", "DobleFeedChangeDisable", 0);
    DobleFeedChangeEnableForDevelop = read("Debug", "DobleFeedChangeEnableForDevelop", 0);
    PowerOffMinMinute = read("Debug", "PowerOffMinMinute", 15);
    if (PowerOffMinMinute < 1 || PowerOffMinMinute > 15) PowerOffMinMinute = 15;
    MessageForFlatbedShading = read("Debug", "MessageForFlatbedShading", 0);
    ServiceMode = read("Tarnwell", "ServiceMode", 0);
    Channel = read("WiFi", "Channel", 10);
    Rate = read("WiFi", "Rate", 2);
    BandWidth = read("WiFi", "BandWidth", 0);
    ShortGI = read("WiFi", "ShortGI", 0);
    Mode = read("WiFi", "Mode", 0);
    Antenna = read("WiFiRx", "Antenna", 0);
    RxChannel = read("WiFiRx", "Channel", 6);
    // The receiver's band width is the [WiFi] key too: [WiFiRx] has none.
    RxBandWidth = read("WiFi", "BandWidth", 0);
    CErrorCheck = read("Debug", "CErrorCheck", 0);
    NetErrorCheck = read("Debug", "NetErrorCheck", 0);
    SetPollingTime = read("Debug", "SetPollingTime", 0);
    QXPollingTimeValue = read("Debug", "QXPollingTimeValue", 5000);
}
