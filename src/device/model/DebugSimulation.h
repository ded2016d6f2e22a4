#pragma once
// The keys of [Debug] in Dorvik.ini that run the program without a scanner:
// the model to simulate, how it is attached, and the values identification,
// the capability read and the counters take in place of a scanner's replies.
// Every reader builds the file's path afresh and reads its keys at the
// moment of the call, so editing the file while the program runs counts;
// a missing file or key gives the default.
#include <string>

#include "platform/WinTypes.h"

// The button layout's "show everything" switch and vertical offset, stored
// by LoadDummyModel when it is given a buffer.
extern int DummyDispAll;
extern int DummyYOffset;

// The length of the longest DummyModel value (and of the buffer, plus one).
constexpr int DUMMY_MODEL_LEN = 255;

// 0 when DummyModel is absent or empty. Otherwise 1; with a buffer (room for
// DUMMY_MODEL_LEN + 1 bytes) the model name is copied into it and DispAll
// (default 0) and Y-Offset (default 4) are stored in DummyDispAll and
// DummyYOffset. A null buffer only tests the key.
int LoadDummyModel(char* buffer);
// DummyInterface (0): how the simulated scanner is attached (0 USB 2.0,
// 1 USB 1.1, 2 STI SCSI, 3 ASPI SCSI, 4 network; other values USB 2.0).
int LoadDummyInterface();
// DummySystemCount, DummyFlatbedCount (0, 0).
void LoadDummyCounters(DWORD* systemCount, DWORD* flatbedCount);
// DummyCleanCount, DummyCleanNeed, DummyRep1Count, DummyRep1Need,
// DummyRep2Count, DummyRep2Need (14999999 for the counts, 1000000 for the
// cycles), in this order.
void LoadDummyRollerCounters(DWORD* cleanCount, DWORD* cleanNeed, DWORD* replaceCount,
                             DWORD* replaceNeed, DWORD* paperFeedCount, DWORD* paperFeedNeed);
// DummyCounterSettinEnable (0).
int LoadDummyCounterSettingEnable();
// DummyImprinter1, DummyImprinter2 (1, 1).
void LoadDummyImprinters(int* first, int* second);
// DummyMemsize1, DummyMemSize2 (512, 512).
void LoadDummyMemorySizes(int* front, int* back);
// DummyQQ517Connect (0).
int LoadDummyOptionUnitConnect();
// DummyTerminator, DummyMainBoardVer, DummyGaVer1, DummyGaVer2, DummyGaVer3 (all 0).
void LoadDummyBoardVersions(int* terminator, int* mainBoard, int* ga1, int* ga2, int* ga3);
// DummyPrateFront, DummyPrateBack (0, 0).
void LoadDummyPlateState(int* front, int* back);
// DummyShadingSource (0).
int LoadDummyShadingSource();

// The full path of a file in the program's folder (Dorvik.ini,
// Debug5283.ini).
std::string ProgramFolderFile(const char* fileName);
