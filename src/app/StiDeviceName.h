#pragma once
// The target-id suffix of a SCSI scanner's interface text in the
// information panel.
#include <string>

#include "device/model/CScannerInfo.h"

// " (ID:<target id>)" for a connected SCSI scanner (ASPI, or STI over SCSI),
// else empty. An STI scanner whose target id is still 0 is asked for it
// through its driver's connection query (byte 2 of the answer), which is
// then kept in the object; when the driver cannot be asked, the text is
// empty and the target id stays 0.
std::string GetStiDeviceName(CScannerInfo& scanner);
