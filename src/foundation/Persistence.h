#pragma once
// Values kept between runs in the current user's registry (the counters),
// the error-log folder published by the status-indicator tool or by
// ErrLogFolder.ini, the flatbed option unit's saved error code,
// and the notice to the status-indicator tool. Every operation opens its
// key, reads or writes and closes it again; none shows a message.
#include "platform/WinTypes.h"

// The five counters from "Software\Morvessan\Scanner". Every value read is
// stored, the others are left as they were; TRUE only when all five were read.
BOOL LoadCounterSettings(DWORD& systemCounter, DWORD& flatbedCounter, DWORD& afterCleanCount,
                         DWORD& afterReplaceCount, DWORD& paperFeedCount);
// Writes the five counters in that order, stopping at the first failure;
// TRUE only when all five were written.
BOOL SaveCounterSettings(DWORD systemCounter, DWORD flatbedCounter, DWORD afterCleanCount,
                         DWORD afterReplaceCount, DWORD paperFeedCount);
// The same from a counter record with the fields systemCounter,
// flatbedCounter, afterCleanCount, afterReplaceCount and paperFeedCount.
template <class Counters>
BOOL SaveCounterSettings(const Counters& counters) {
    return SaveCounterSettings(counters.systemCounter, counters.flatbedCounter,
                               counters.afterCleanCount, counters.afterReplaceCount,
                               counters.paperFeedCount);
}

struct IndicatorSettings {
    char errLogFolder[MAX_PATH];  // the error-log folder, terminated
};

// The error-log folder, by precedence: ErrLogFolder.ini, the indicator
// tool's registry value, the standard folder (created and granted to
// everyone), the program's folder.
void ReadIndicatorSettings(IndicatorSettings& settings);
// TRUE with the path (at most MAX_PATH bytes, terminated) when
// ErrLogFolder.ini lies in the program's folder and its [Setup]
// errLogFolder is not empty.
BOOL ReadErrLogFolderIni(char path[MAX_PATH]);

// Resets the option unit's saved error code to 0 when it is set.
void ClearOptionErrorCode();
// Tells the status-indicator tool that the chosen scanner changed.
void NotifyStatusIndicator();
