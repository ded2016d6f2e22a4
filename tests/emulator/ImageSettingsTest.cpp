// The image side of an emulated scanner set up from its configuration
// section: the page source, the feeder and the chart's offset; values that
// cannot be used are refused with a reason and change nothing.
#include "emulator/ImageSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "emulator/ScannerEmulator.h"
#include "emulator/ShadingSheetSource.h"
#include "emulator/TestChartSource.h"
#include "platform/sti/EmulatedDevices.h"
#include "support/TempDir.h"

namespace image_settings_test {
namespace {

using emu::ImageSettings;

// What a scanner holds after the settings were applied. The shared pointer keeps the page source
// alive once the scanner itself is gone.
struct Seen {
    std::shared_ptr<emu::ImageSource> source;
    int pagesInFeeder = 0;
};

// Applies the settings to a new model 62 scanner and copies the results out inside the WithRuntime
// callback, the place where the runtime is at hand.
Seen SetUpScanner(const ImageSettings& settings) {
    auto scanner = emu::ScannerEmulator::ForModel(62);
    settings.ApplyTo(*scanner);
    Seen seen;
    scanner->WithRuntime([&](emu::DeviceRuntime& r) {
        seen.source = r.scan.source;
        seen.pagesInFeeder = r.scan.pagesInFeeder;
    });
    return seen;
}

TEST(ImageSettings, KeysInAnyOrderSetUpTheScanner) {
    ImageSettings settings;
    std::string problem;
    // The offset comes before the page source on purpose: Set only collects values and ApplyTo
    // builds the source, so the order must not matter. Blanks around the two numbers are dropped,
    // giving X 1.5 and Y -0.8 for both sides of the page.
    ASSERT_TRUE(settings.Set("chartoffset", " 1.5 , -0.8", problem)) << problem;
    ASSERT_TRUE(settings.Set("pagesource", "CHART", problem)) << problem;
    // Zero is a real count, an empty feeder, and must stay distinct from the -1 of an endless one.
    ASSERT_TRUE(settings.Set("pagesinfeeder", "0", problem)) << problem;
    const Seen seen = SetUpScanner(settings);
    const auto chart = std::dynamic_pointer_cast<emu::TestChartSource>(seen.source);
    ASSERT_TRUE(chart);
    EXPECT_DOUBLE_EQ(chart->front.offsetXmm, 1.5);
    EXPECT_DOUBLE_EQ(chart->back.offsetYmm, -0.8);
    EXPECT_EQ(seen.pagesInFeeder, 0);

    ImageSettings sheet;
    ASSERT_TRUE(sheet.Set("pagesource", "ShadingSheet", problem));
    EXPECT_TRUE(std::dynamic_pointer_cast<emu::ShadingSheetSource>(SetUpScanner(sheet).source));
    // An offset alone asks for the chart.
    ImageSettings offsetOnly;
    ASSERT_TRUE(offsetOnly.Set("chartoffset", "0,2", problem));
    const auto offsetChart = std::dynamic_pointer_cast<emu::TestChartSource>(SetUpScanner(offsetOnly).source);
    ASSERT_TRUE(offsetChart);
    EXPECT_DOUBLE_EQ(offsetChart->front.offsetYmm, 2);
    // Without settings the scanner keeps its blank page and endless feeder.
    const Seen plain = SetUpScanner(ImageSettings{});
    EXPECT_TRUE(std::dynamic_pointer_cast<emu::BlankPageSource>(plain.source));
    EXPECT_EQ(plain.pagesInFeeder, -1);
}

TEST(ImageSettings, UnusableValuesAreRefusedWithAReason) {
    // Counts fail when negative, too large, followed by other text or empty. An offset needs
    // exactly two finite numbers within range: 1,60 fails for its 60. An unknown key is refused
    // like a bad value.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"pagesource", "photo"},  {"pagesinfeeder", "-2"},   {"pagesinfeeder", "10000"},
        {"pagesinfeeder", "2x"},  {"pagesinfeeder", ""},     {"chartoffset", "1.5"},
        {"chartoffset", "1,60"},  {"chartoffset", "nan,0"},  {"chartoffset", "1,,2"},
        {"pagesize", "A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        ImageSettings settings;
        std::string problem;
        EXPECT_FALSE(settings.Set(c.key, c.value, problem));
        EXPECT_FALSE(problem.empty());
        // The refused value must leave no trace: a chart offset kept by mistake would bring in the
        // chart here instead of the blank page.
        const Seen seen = SetUpScanner(settings);
        EXPECT_TRUE(std::dynamic_pointer_cast<emu::BlankPageSource>(seen.source));
        EXPECT_EQ(seen.pagesInFeeder, -1);
    }
}

TEST(ImageSettings, TheConfigurationFileTakesTheKeysAndNamesBadValues) {
    TempDir dir;
    dir.Write("Emulator.ini",
              "[Scanner1]\nModel=62\nPageSource=Chart\nChartOffset=2,1\nPagesInFeeder=3\n"
              "[Scanner2]\nModel=84\nPageSource=Photo\n");
    std::vector<std::string> problems;
    // A bad value does not cost the scanner its place: both sections count, though the second
    // names an unusable source.
    EXPECT_EQ(sti::LoadEmulatedDevicesFromFile((dir.path() / "Emulator.ini").string(), &problems), 2);
    // Loaded devices outlive the call, so they are removed before the ASSERT below can leave the
    // test early.
    sti::ClearEmulatedDevices();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 8"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("PageSource"), std::string::npos) << problems[0];
}

}  // namespace

}  // namespace image_settings_test
