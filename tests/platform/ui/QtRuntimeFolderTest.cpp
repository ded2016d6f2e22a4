// Qt's look at its runtime folder while the object lives: it goes to a
// folder of Qt's own inside the run's, so that it passes whatever the run's
// folder's rights are at that moment, says nothing on standard error, and
// leaves nothing behind, in the run's folder or in the temporary one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/QtRuntimeFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace qt_runtime_folder_test {
namespace {

namespace fs = std::filesystem;

TEST(QtRuntimeFolderTest, QtsLookPassesAndLeavesNothingWhateverTheRunsFolder) {
    struct Case {
        const char* name;
        fs::perms rights;
        bool trailingSlash;
        std::optional<std::string> waylandDisplay = std::nullopt;
    };
    const Case cases[] = {
        {"private", fs::perms::owner_all, false},
        // Opened to others since the run chose it: Qt's own check of it fails.
        {"opened to others", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec,
         false},
        {"named with a trailing /", fs::perms::owner_all | fs::perms::group_all, true},
        // The offscreen platform looks for no display, whatever the session names.
        {"a Wayland display named beside the offscreen platform", fs::perms::owner_all, false, "wayland-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path run = dir.path() / "run";
        const fs::path temp = dir.path() / "tmp";
        fs::create_directory(run);
        fs::create_directory(temp);
        fs::permissions(run, c.rights);
        const std::string named = run.string() + (c.trailingSlash ? "/" : "");
        const ScopedEnv runtime("XDG_RUNTIME_DIR", named);
        const ScopedEnv temporary("TMPDIR", temp.string());
        const ScopedEnv display("WAYLAND_DISPLAY", c.waylandDisplay);
        const ScopedEnv platform("QT_QPA_PLATFORM", std::string("offscreen"));
        testing::internal::CaptureStderr();
        {
            const QtRuntimeFolder look;
            const std::string found = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
            EXPECT_EQ(found, (run / ("qt-look-" + std::to_string(getpid()))).string());
            EXPECT_TRUE(fs::is_directory(found));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), named.c_str());
        EXPECT_TRUE(fs::is_empty(run));
        EXPECT_TRUE(fs::is_empty(temp));
    }
}

// Without a runtime folder named, or where a Wayland display is found
// through it, Qt keeps its own rules: the variable stays as it was.
TEST(QtRuntimeFolderTest, WithoutAFolderOrWithAWaylandDisplayInItNothingChanges) {
    TempDir dir;
    struct Case {
        const char* name;
        std::optional<std::string> runtime;
        std::optional<std::string> waylandDisplay;
        std::optional<std::string> platform;
    };
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt, std::nullopt},
        {"relative", "relative", std::nullopt, std::nullopt},
        {"missing", dir.str() + "/missing", std::nullopt, std::nullopt},
        {"display's socket named in it", dir.str(), "wayland-1", std::nullopt},
        {"Wayland platform", dir.str(), std::nullopt, "wayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        const ScopedEnv display("WAYLAND_DISPLAY", c.waylandDisplay);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const auto named = [] {
            const char* value = std::getenv("XDG_RUNTIME_DIR");
            return value ? std::optional<std::string>(value) : std::nullopt;
        };
        {
            const QtRuntimeFolder look;
            EXPECT_EQ(named(), c.runtime);
        }
        EXPECT_EQ(named(), c.runtime);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace qt_runtime_folder_test
