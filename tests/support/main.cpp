// Test main: every test process gets its own configuration, data and runtime
// folders, so registry values, locks and saved choices never leak between
// tests or into the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

int main(int argc, char** argv) {
    static TempDir home;  // lives until the process ends
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
        std::filesystem::path dir = home.path() / name;
        std::filesystem::create_directories(dir);
        setenv(name, dir.c_str(), 1);
    }
    // Emulated scanners come only from what a test registers itself.
    unsetenv("HARROWFELD_EMULATOR");
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
