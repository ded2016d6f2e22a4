#pragma once
// The program's switches and debug values from Dorvik.ini in the program's
// folder. Every field has a default, so the file need not exist.
#include "platform/WinTypes.h"

struct DebugSettings {
    int SimpleShading;                     // [Debug], 0
    int Shipment;                          // [Debug], 0
    int InitEEPROM;                        // [Debug], 0
    int Aging;                             // [Debug], 0
    int ScsiId;                            // [Debug], 0
    char Factory[4];                       // [Debug], "": at most one character
    int CarriageTest;                      // [Debug], -1
    int OEM;                               // [Debug] OEM, else [Debug] TKZ; 0
    int CISFocusBack;                      // [Debug], 0
    int MaxFeedSpeed;                      // [Debug], 1750
    int CISFocusWidth;                     // [Debug], 0
    int CISFocusLRMargin;                  // [Debug], 0
    int CISFocusLMTFRevPow;                // [Debug], 100
    int ShadingDataAddress;                // [Debug], -1 (none)
    int DispOnly;                          // [Setup], 0
    int DobleFeedChangeDisable;            // [Debug], 0
    int ServiceMode;                       // [Tarnwell], 0
    int DobleFeedChangeEnableForDevelop;   // [Debug], 0
    int PowerOffMinMinute;                 // [Debug], 15; outside 1-15 becomes 15
    int MessageForFlatbedShading;          // [Debug], 0
    int Channel;                           // [WiFi] Channel, 10: transmitter
    int Rate;                              // [WiFi], 2
    int BandWidth;                         // [WiFi], 0: transmitter
    int ShortGI;                           // [WiFi], 0
    int Mode;                              // [WiFi], 0
    int Antenna;                           // [WiFiRx], 0
    int RxChannel;                         // [WiFiRx] Channel, 6: receiver
    int RxBandWidth;                       // [WiFi] BandWidth again, 0: receiver
    int CErrorCheck;                       // [Debug], 0
    int NetErrorCheck;                     // [Debug], 0
    int SetPollingTime;                    // [Debug], 0 (1 = use QXPollingTimeValue)
    int QXPollingTimeValue;                // [Debug], 5000 ms

    // Fills every field from Dorvik.ini. Cannot fail.
    void ReadDebugSettings();
};

static_assert(sizeof(DebugSettings) == 32 * 4, "32 fields of 32 bits");
