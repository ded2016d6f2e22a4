#pragma once
// Switches of the connection library that only tests use.

// Carries later requests in the WOW64 request layout of escape 1, which a
// 32-bit process on a 64-bit system would use (never the case here), so
// that the driver's third request form is exercised end to end.
void DevUseWow64Layout(bool wow64);

#include "platform/sti/StillImage.h"

// Creates the still-image service instance at the next STI start (null: the
// service itself). Lets a test put a recording or misbehaving driver between
// the library and the service.
using StiCreateInstanceFn = HRESULT (*)(HINSTANCE, DWORD, IStillImage**, void*);
void DevSetStiFactory(StiCreateInstanceFn factory);
