#pragma once
// Debug strings for a developer watching the program, never for the user.
// They are dropped unless the environment variable HF_DEBUG_OUTPUT is set
// (then they go to the standard error stream) or a test installs a sink.
#include <functional>
#include <string_view>

void OutputDebugStringA(const char* text);

// Replaces where debug strings go; an empty function restores the default.
void SetDebugOutputSinkForTesting(std::function<void(std::string_view)> sink);
