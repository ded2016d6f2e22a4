#pragma once
// One builder per command shape: each zeroes CmdSrb, fills it and executes
// it, returning the command status of CmdExecute. Multi-byte CDB fields are
// big-endian. Every builder takes the host-adapter and target ids; buffers
// must hold `length` bytes. A request that cannot be expressed on the wire
// (a length beyond the CDB's 24-bit field, a missing buffer for data) is
// refused with 0x104 before anything is sent.
#include "platform/WinTypes.h"

// Largest transfer a 24-bit CDB length field can carry.
constexpr DWORD CMD_MAX_TRANSFER = 0xFFFFFF;

// The scan reader's window record; CmdSetWindow turns it into the 72-byte
// SET WINDOW parameter list (multi-byte values big-endian on the wire).
struct SCAN_WINDOW {
    BYTE WindowId;           // 0 front, 0x80 back         -> byte 8
    WORD XResolution;        //                            -> 10-11
    WORD YResolution;        //                            -> 12-13
    DWORD UpperLeftX;        //                            -> 14-17
    DWORD UpperLeftY;        //                            -> 18-21
    DWORD Width;             //                            -> 22-25
    DWORD Length;            //                            -> 26-29
    BYTE Brightness;         //                            -> 30
    BYTE Threshold;          //                            -> 31
    BYTE Contrast;           //                            -> 32
    BYTE ImageComposition;   //                            -> 33
    BYTE BitsPerPixel;       //                            -> 34
    WORD HalftonePattern;    //                            -> 35-36
    BYTE PaddingType;        //                            -> 37
    WORD BitOrdering;        //                            -> 38-39
    BYTE CompressionType;    //                            -> 40
    BYTE CompressionArgument;//                            -> 41
    BYTE Vendor1to5[5];      // V1-V5                      -> 49-53
    BYTE Vendor6;            // V6                         -> 55
    DWORD VendorW1;          // W1                         -> 56-59
    DWORD VendorW2;          // W2                         -> 60-63
    BYTE Vendor7to14[8];     // V7-V14                     -> 64-71
};

constexpr DWORD SET_WINDOW_PARAM_LEN = 72;

// Fills the 72-byte SET WINDOW parameter list from a window record.
void BuildSetWindowParameters(const SCAN_WINDOW& window, BYTE* parameters);

// READ(10) data type 0x80: three big-endian 32-bit values of the reply.
struct PIXEL_SIZE {
    DWORD PixelsPerLine;
    DWORD Lines;
    DWORD PagePixels; // pixel count of a JPEG page
};

// GET DATA BUFFER STATUS reply.
struct DATA_BUFFER_STATUS {
    DWORD DataLength;      // reply bytes 0-2
    BYTE Block;            // reply byte 4
    DWORD AvailableBuffer; // reply bytes 6-8
    DWORD FilledData;      // reply bytes 9-11
};

// Generic vendor reads and writes: data-type code first, then host, target.
DWORD CmdVendorRead(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length, BYTE qualifier);
DWORD CmdVendorWrite(BYTE code, BYTE host, BYTE target, const BYTE* buffer, DWORD length,
                     BYTE qualifier);
DWORD CmdVendorReadQ3(BYTE code, BYTE host, BYTE target, BYTE* buffer, BYTE qualifier,
                      WORD argument, DWORD length);
DWORD CmdVendorReadQ4(BYTE code, BYTE host, BYTE target, BYTE* buffer, BYTE argument,
                      DWORD length);
DWORD CmdVendorWriteArg(BYTE code, BYTE host, BYTE target, DWORD argument24);
DWORD CmdOptionRead(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length, BYTE qualifier);
DWORD CmdOptionWrite(BYTE code, BYTE host, BYTE target, const BYTE* buffer, DWORD length);
// The code argument is not used: data type 0xBE is always sent.
DWORD CmdReadShadingPlane(BYTE code, BYTE host, BYTE target, BYTE* buffer, DWORD length,
                          WORD argument);

// Fixed-code vendor reads (E0) and writes (E1): host, target, buffer, length.
DWORD CmdRead9D(BYTE host, BYTE target, BYTE* buffer, DWORD length); // feed assist mode
DWORD CmdRead94(BYTE host, BYTE target, BYTE* buffer, DWORD length); // hopper position
DWORD CmdReadC5(BYTE host, BYTE target, BYTE* buffer, DWORD length); // network settings
DWORD CmdReadB3(BYTE host, BYTE target, BYTE* buffer, DWORD length); // LCD contrast, brightness
DWORD CmdReadA9(BYTE host, BYTE target, BYTE* buffer, DWORD length); // LCD font information
DWORD CmdReadC0(BYTE host, BYTE target, BYTE* buffer, DWORD length); // MAC address
DWORD CmdRead97(BYTE host, BYTE target, BYTE* buffer, DWORD length); // memory layout
DWORD CmdReadC1(BYTE host, BYTE target, BYTE* buffer, DWORD length); // network capability bits
DWORD CmdReadC8(BYTE host, BYTE target, BYTE* buffer, DWORD length); // wireless test results
DWORD CmdRead95(BYTE host, BYTE target, BYTE* buffer, DWORD length); // reduce operation noise
DWORD CmdRead85(BYTE host, BYTE target, BYTE* buffer, DWORD length); // built-in clock
DWORD CmdRead7D(BYTE host, BYTE target, BYTE* buffer, DWORD length); // built-in clock (code 84)
DWORD CmdReadC6(BYTE host, BYTE target, BYTE* buffer, DWORD length); // further network settings
DWORD CmdReadC9(BYTE host, BYTE target, BYTE* buffer, DWORD length); // wireless LAN channels
DWORD CmdWriteAB(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // cleaning mode
DWORD CmdWrite9E(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // feed assist mode
DWORD CmdWrite94(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // hopper position
DWORD CmdWriteB3(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // LCD contrast
DWORD CmdWriteB7(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // panel language
DWORD CmdWrite95(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // operation noise
DWORD CmdWriteC9(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // wireless channels
DWORD CmdWriteC8(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // wireless test
// Code C4 with the qualifier in CDB byte 5.
DWORD CmdReadC4(BYTE host, BYTE target, BYTE qualifier, BYTE* buffer, DWORD length);

// Other commands
DWORD CmdTestUnitReady(BYTE host, BYTE target);
DWORD CmdReserveUnit(BYTE host, BYTE target, DWORD argument); // argument in CDB bytes 2-5
DWORD CmdReleaseUnit(BYTE host, BYTE target);
DWORD CmdScan(BYTE host, BYTE target);
// With a window record: 72 bytes of parameters; with none: length 0, no data.
DWORD CmdSetWindow(BYTE host, BYTE target, const SCAN_WINDOW* window);
DWORD CmdReadImage(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4, BYTE byte5);
DWORD CmdReadDeskewInfo(BYTE host, BYTE target, DWORD length, BYTE* buffer, BYTE byte4);
// Decodes the record only when the status is 0; returns the low 16 bits.
DWORD CmdReadPixelSize(BYTE host, BYTE target, PIXEL_SIZE* size, BYTE qualifier);
DWORD CmdReadConfigPage(BYTE host, BYTE target, BYTE* buffer); // 32 bytes
// Decodes the record only when the status is 0; returns the low 16 bits.
DWORD CmdGetDataBufferStatus(BYTE host, BYTE target, DATA_BUFFER_STATUS* status);
DWORD CmdReadFlash(BYTE host, BYTE target, DWORD address24, BYTE* buffer, DWORD length);
DWORD CmdWriteFlash(BYTE host, BYTE target, DWORD address24, const BYTE* buffer, DWORD length);
DWORD CmdReadFlash32(BYTE host, BYTE target, BYTE* buffer, DWORD address, DWORD length);
DWORD CmdWriteFlash32(BYTE host, BYTE target, const BYTE* buffer, DWORD address, DWORD length);
DWORD CmdReadMemory(BYTE host, BYTE target, DWORD address, BYTE* buffer, DWORD length, BYTE bank);
DWORD CmdWriteMemory(BYTE host, BYTE target, DWORD address, const BYTE* buffer, DWORD length,
                     BYTE bank);
DWORD CmdWriteE4(BYTE host, BYTE target, const BYTE* buffer, DWORD length); // test-mode data
DWORD CmdReboot(BYTE host, BYTE target, BYTE argument);
