/*
 * Supplies simulated scanner values from the Debug section of Dorvik.ini in the program folder.
 * Each loader asks for its keys anew on every call and falls back to a built-in default. The only
 * state kept here is the pair of display globals, which LoadDummyModel refreshes when a model is
 * set and a buffer is passed.
 */
#include "device/model/DebugSimulation.h"

#include <cstring>

#include "foundation/ModuleDir.h"
#include "platform/PrivateProfile.h"

int DummyDispAll = 0;
// Matches the default used in LoadDummyModel, so the offset is 4 before loading and also after it
// when the key is missing.
int DummyYOffset = 4;

namespace {

constexpr const char* kSection = "Debug";

std::string DorvikIni() { return ProgramFolderFile("Dorvik.ini"); }

// A missing key gives the default without any sign of it, so a key spelled differently in the file
// goes unnoticed.
int ReadInt(const char* key, int defaultValue) {
    return static_cast<int>(GetPrivateProfileIntA(kSection, key, defaultValue, DorvikIni().c_str()));
}

template <class T>
void Store(T* output, int value) {
    // Null outputs are skipped, so a caller may ask for only some of the values. A negative number
    // stored into a DWORD wraps: -1 becomes 4294967295.
    if (output) *output = static_cast<T>(value);
}

}  // namespace

std::string ProgramFolderFile(const char* fileName) {
    // No separator is added between the two parts, so the folder text has to end with one.
    return ModuleDirText(TRUE) + fileName;
}

int LoadDummyModel(char* buffer) {
    // One byte more than the longest name, for the closing zero; a longer entry is cut to fit.
    char model[DUMMY_MODEL_LEN + 1] = {};
    GetPrivateProfileStringA(kSection, "DummyModel", "", model, sizeof model, DorvikIni().c_str());
    if (model[0] == 0) return 0;
    // A null buffer only asks whether a model is set and leaves the display globals alone.
    // Otherwise the whole array is copied, so the buffer must hold DUMMY_MODEL_LEN + 1 bytes
    // however short the name is.
    if (buffer) {
        std::memcpy(buffer, model, sizeof model);
        DummyDispAll = ReadInt("DispAll", 0);
        DummyYOffset = ReadInt("Y-Offset", 4);
    }
    return 1;
}

int LoadDummyInterface() { return ReadInt("DummyInterface", 0); }

void LoadDummyCounters(DWORD* systemCount, DWORD* flatbedCount) {
    Store(systemCount, ReadInt("DummySystemCount", 0));
    Store(flatbedCount, ReadInt("DummyFlatbedCount", 0));
}

// With no keys set, each count of 14999999 is well above its need value of 1000000.
void LoadDummyRollerCounters(DWORD* cleanCount, DWORD* cleanNeed, DWORD* replaceCount,
                             DWORD* replaceNeed, DWORD* paperFeedCount, DWORD* paperFeedNeed) {
    Store(cleanCount, ReadInt("DummyCleanCount", 14999999));
    Store(cleanNeed, ReadInt("DummyCleanNeed", 1000000));
    Store(replaceCount, ReadInt("DummyRep1Count", 14999999));
    Store(replaceNeed, ReadInt("DummyRep1Need", 1000000));
    Store(paperFeedCount, ReadInt("DummyRep2Count", 14999999));
    Store(paperFeedNeed, ReadInt("DummyRep2Need", 1000000));
}

int LoadDummyCounterSettingEnable() { return ReadInt("DummyCounterSettinEnable", 0); }

// Both values default to 1, unlike most loaders here, so they must be set to 0 in the file to turn
// them off.
void LoadDummyImprinters(int* first, int* second) {
    Store(first, ReadInt("DummyImprinter1", 1));
    Store(second, ReadInt("DummyImprinter2", 1));
}

void LoadDummyMemorySizes(int* front, int* back) {
    Store(front, ReadInt("DummyMemsize1", 512));
    Store(back, ReadInt("DummyMemSize2", 512));
}

int LoadDummyOptionUnitConnect() { return ReadInt("DummyQQ517Connect", 0); }

void LoadDummyBoardVersions(int* terminator, int* mainBoard, int* ga1, int* ga2, int* ga3) {
    Store(terminator, ReadInt("DummyTerminator", 0));
    Store(mainBoard, ReadInt("DummyMainBoardVer", 0));
    Store(ga1, ReadInt("DummyGaVer1", 0));
    Store(ga2, ReadInt("DummyGaVer2", 0));
    Store(ga3, ReadInt("DummyGaVer3", 0));
}

void LoadDummyPlateState(int* front, int* back) {
    Store(front, ReadInt("DummyPrateFront", 0));
    Store(back, ReadInt("DummyPrateBack", 0));
}

int LoadDummyShadingSource() { return ReadInt("DummyShadingSource", 0); }
