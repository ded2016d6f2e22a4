#pragma once
// The gain page as a reply: whether what came back can be a page the
// scanner holds.
#include "platform/WinTypes.h"

// A gain page (the LED levels share it) of 0xFF in every byte is none a
// scanner holds: every gain and level, and every byte beside them, at the
// top at once. It is a garbled reply, never taken for the scanner's page
// nor written back.
bool GainPageGarbled(const BYTE* page, DWORD length);
