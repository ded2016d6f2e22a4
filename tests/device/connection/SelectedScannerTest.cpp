/*
 * Checks that the selected scanner's record survives saving and loading through the registry, and
 * what a load gives when values are missing. The fixture points XDG_CONFIG_HOME at a temporary
 * folder before the registry is touched, so tests do not see each other's values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "device/connection/SelectedScanner.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace selected_scanner_test {
namespace {

// A fresh registry store for each test.
class SelectedScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_saved = old ? old : "";
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }
    TempDir home;
    std::string m_saved;
};

TEST_F(SelectedScannerTest, RoundTrip) {
    DeviceRecord saved;
    BYTE* bytes = reinterpret_cast<BYTE*>(&saved);
    // Gives 1, 8, 15 and so on, repeating only after 256 bytes, so swapped or shifted fields show
    // up.
    for (size_t i = 0; i < sizeof saved; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    ASSERT_TRUE(SaveSelectedScanner(saved));
    DeviceRecord loaded;
    // 0xEE marks bytes that the load did not write.
    std::memset(&loaded, 0xEE, sizeof loaded);
    ASSERT_TRUE(LoadSelectedScanner(loaded));
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof saved), 0);

    // Without "InternalName": FALSE, the first 100 bytes filled and the name zero.
    RegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Morvessan\\Harrowfeld\\Scanner"), ERROR_SUCCESS);
    // A value of the wrong size must count as missing.
    ASSERT_EQ(key.SetValue("InternalName", REG_BINARY, "short", 5), ERROR_SUCCESS);  // wrong size
    std::memset(&loaded, 0xEE, sizeof loaded);
    EXPECT_FALSE(LoadSelectedScanner(loaded));
    EXPECT_EQ(std::memcmp(&saved, &loaded, 100), 0);
    for (BYTE b : loaded.InternalName) ASSERT_EQ(b, 0);
}

// A failed load must still overwrite the whole record, not leave the 0xEE bytes.
TEST_F(SelectedScannerTest, NoSavedScannerGivesAZeroRecord) {
    DeviceRecord loaded;
    std::memset(&loaded, 0xEE, sizeof loaded);
    EXPECT_FALSE(LoadSelectedScanner(loaded));
    for (BYTE b : loaded.InquiryData) ASSERT_EQ(b, 0);
    EXPECT_EQ(loaded.Kind, 0);
}

}  // namespace

}  // namespace selected_scanner_test
