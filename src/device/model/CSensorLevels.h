#pragma once
// The sensor-level records: the sensor-level page (vendor read 0x33) in one
// of its eight layouts, each record named by its page length. Read fills the
// slots only when the page was read; which record suits which model the
// sensor-level dialog and the report decide.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

// six big-endian levels of bytes 0-11
class CSensorLevels18 {
public:
    explicit CSensorLevels18(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[6] = {};
    BOOL Read();
};

// a flag (bit 0 of byte 0), the big-endian value of bytes 2-3, byte 6, byte 8
class CSensorLevels10 {
public:
    explicit CSensorLevels10(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[4] = {};
    BOOL Read();
};

// from the ninth slot on: bytes 34, 36, 37, 38
class CSensorLevels50 {
public:
    explicit CSensorLevels50(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[12] = {};
    BOOL Read();
};

// 24 byte levels, three groups of eight
class CSensorLevels54 {
public:
    explicit CSensorLevels54(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[24] = {};
    BOOL Read();
};

// 24 byte levels, four groups of six
class CSensorLevels44 {
public:
    explicit CSensorLevels44(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[24] = {};
    BOOL Read();
};

// 16 byte levels, two groups of eight
class CSensorLevels36 {
public:
    explicit CSensorLevels36(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[16] = {};
    BOOL Read();
};

// bytes 0, 2, 4, 18, 20, 22
class CSensorLevels50B {
public:
    explicit CSensorLevels50B(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[6] = {};
    BOOL Read();
};

// a flag (bit 0 of byte 0), then bytes 2-10 and 12-20
class CSensorLevels36B {
public:
    explicit CSensorLevels36B(CScannerInfo* info = nullptr) : m_pInfo(info) {}
    CScannerInfo* m_pInfo;
    WORD levels[19] = {};
    BOOL Read();
};
