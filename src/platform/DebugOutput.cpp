/*
 * Sends a debug string to the installed sink or, without one, to standard error if enabled; the
 * mutex is held during the sink's call, so a sink must not call back in here.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_sinkMutex;
std::function<void(std::string_view)> g_sink;

}  // namespace

void OutputDebugStringA(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink) {
        g_sink(text);
    } else if (std::getenv("HF_DEBUG_OUTPUT")) {
        std::fputs(text, stderr);
    }
}

void SetDebugOutputSinkForTesting(std::function<void(std::string_view)> sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}
