#pragma once
// Two reads of the maintenance settings: the feed assist mode and the hopper
// position. Each sends TEST UNIT READY first (its status ignored) and reads
// 2 bytes; with `quiet` any failure is silent, otherwise it goes through
// ReportCommandResult. 1 with the first byte stored, 0 on failure.
#include "platform/WinTypes.h"

int GetFeedAssistMode(BYTE host, BYTE target, BYTE* mode, int quiet);
int GetHopperPosition(BYTE host, BYTE target, BYTE* position, int quiet);
// The hopper-position page whole, both bytes needed: the position and the
// page's second byte, which a position write carries back as the scanner
// held it.
int GetHopperPositionPage(BYTE host, BYTE target, BYTE* position, BYTE* second, int quiet);
