/*
 * Checks the texts that a test-mode settings object produces from its numeric fields, and the
 * parts of them that depend on the scanner model. An object is built on a scanner info, which sets
 * its defaults; a test then changes fields directly and calls the matching format method. The
 * tests go from the defaults per model, through the text of single settings, to the paper list and
 * the long-page rule. Values outside a list mostly give an empty text, but some settings fall back
 * to a regular one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/model/CTestModeSettings.h"
#include "device/model/ScannerInfoFixture.h"

namespace c_test_mode_settings_test {
namespace {

TEST(CTestModeSettingsTest, NewObjectFormatsItsDefaults) {
    struct Case {
        int code;
        const char* speed;
        const char* doubleFeed;
    };
    // Speed and double-feed defaults vary independently between models: 62 is Low without the
    // buzzer, 44 is Fast with it, so neither can be derived from the other.
    const Case cases[] = {{14, "Low", "ON:Buzzer"}, {1, "Fast", "ON"}, {57, "Low", "ON:Buzzer"},
                          {62, "Low", "ON"},        {44, "Fast", "ON:Buzzer"}};
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        const CTestModeSettings s(&info);
        // The object keeps the caller's pointer, so the info has to outlive the settings built on
        // it.
        EXPECT_EQ(s.m_pInfo, &info);
        EXPECT_EQ(s.FormatTestMode(), "NONE");
        EXPECT_EQ(s.resolution, 150);
        EXPECT_EQ(s.FormatImageType(), "Black & White");
        EXPECT_EQ(s.FormatFeedingSpeed(), c.speed) << c.code;
        EXPECT_EQ(s.FormatPaperSize(), "Letter");
        EXPECT_EQ(s.FormatDoubleFeedDetect(), c.doubleFeed) << c.code;
        EXPECT_EQ(s.FormatStartStopMode(), "10 mm 100 msec");
        EXPECT_EQ(s.FormatLengthControl(), "Enable");
        // The settings without a default of their own start cleared.
        EXPECT_EQ(s.FormatStapleDetect(), "OFF");
        EXPECT_EQ(s.FormatOutputControl(), "OFF:Speed");
        EXPECT_EQ(s.FormatJamNoise(), "OFF");
    }
}

// Each row pairs a setter with the format method that reads the changed field. Rows with an empty
// setter check the text of the default value.
TEST(CTestModeSettingsTest, EachSettingsText) {
    CScannerInfo info = MakeInfo(57);
    struct Case {
        const char* what;
        std::function<void(CTestModeSettings&)> set;
        std::function<std::string(const CTestModeSettings&)> format;
        std::string expected;
    };
    // Unknown values are not treated alike. Test mode 4, image type 6, light 4 and side 2 give an
    // empty text, while stream resolution 9 falls back to 1/1, and staple 7 and jam noise 3 take
    // the text of the stronger setting. The imprinter flags hold 0x01 for pre and 0x10 for post,
    // and any nonzero argument, such as 7, selects post. Mechanical deskew is stored inverted: 0
    // reads as ON and 1 as OFF.
    const Case cases[] = {
        {"test 1", [](auto& s) { s.testMode = 1; }, [](auto& s) { return s.FormatTestMode(); }, "Feed Test"},
        {"test 2", [](auto& s) { s.testMode = 2; }, [](auto& s) { return s.FormatTestMode(); }, "Imitation Feed Test"},
        {"test 3", [](auto& s) { s.testMode = 3; }, [](auto& s) { return s.FormatTestMode(); }, "Aging"},
        {"test 4", [](auto& s) { s.testMode = 4; }, [](auto& s) { return s.FormatTestMode(); }, ""},
        {"test 5", [](auto& s) { s.testMode = 5; }, [](auto& s) { return s.FormatTestMode(); }, "Flat Bed"},
        {"image 1", [](auto& s) { s.imageType = 1; }, [](auto& s) { return s.FormatImageType(); }, "16-Level Gray"},
        {"image 2", [](auto& s) { s.imageType = 2; }, [](auto& s) { return s.FormatImageType(); }, "256-Level Gray"},
        {"image 3", [](auto& s) { s.imageType = 3; }, [](auto& s) { return s.FormatImageType(); }, "24 bit Color"},
        {"image 4", [](auto& s) { s.imageType = 4; }, [](auto& s) { return s.FormatImageType(); }, "8 bit & 1 bit"},
        {"image 5", [](auto& s) { s.imageType = 5; }, [](auto& s) { return s.FormatImageType(); }, "24 bit & 1 bit"},
        {"image 6", [](auto& s) { s.imageType = 6; }, [](auto& s) { return s.FormatImageType(); }, ""},
        {"image -1", [](auto& s) { s.imageType = -1; }, [](auto& s) { return s.FormatImageType(); }, ""},
        {"speed 0", [](auto& s) { s.feedingSpeed = 0; }, [](auto& s) { return s.FormatFeedingSpeed(); }, "Normal"},
        {"double feed 0", [](auto& s) { s.doubleFeedDetect = 0; }, [](auto& s) { return s.FormatDoubleFeedDetect(); }, "OFF"},
        {"double feed 2", [](auto& s) { s.doubleFeedDetect = 2; }, [](auto& s) { return s.FormatDoubleFeedDetect(); }, "ON:Stop"},
        {"staple 1", [](auto& s) { s.stapleDetect = 1; }, [](auto& s) { return s.FormatStapleDetect(); }, "ON:Standerd"},
        {"staple 7", [](auto& s) { s.stapleDetect = 7; }, [](auto& s) { return s.FormatStapleDetect(); }, "ON:Enhanced"},
        {"output on", [](auto& s) { s.outputControl = 3; }, [](auto& s) { return s.FormatOutputControl(); }, "ON:Alignmet"},
        {"length off", [](auto& s) { s.lengthControl = 0; }, [](auto& s) { return s.FormatLengthControl(); }, "Disable"},
        {"thin paper on", [](auto& s) { s.thinPaperMode = 1; }, [](auto& s) { return s.FormatThinPaperMode(); }, "ON"},
        {"thin paper off", [](auto&) {}, [](auto& s) { return s.FormatThinPaperMode(); }, "OFF"},
        {"jam noise 1", [](auto& s) { s.jamNoise = 1; }, [](auto& s) { return s.FormatJamNoise(); }, "Normal"},
        {"jam noise 2", [](auto& s) { s.jamNoise = 2; }, [](auto& s) { return s.FormatJamNoise(); }, "High"},
        {"jam noise 3", [](auto& s) { s.jamNoise = 3; }, [](auto& s) { return s.FormatJamNoise(); }, "High"},
        {"jam noise 0", [](auto& s) { s.jamNoise = 0; }, [](auto& s) { return s.FormatJamNoise(); }, "OFF"},
        {"pre imprinter", [](auto& s) { s.imprinterFlags = 0x01; }, [](auto& s) { return s.FormatImprinter(FALSE); }, "Enable"},
        {"post imprinter off", [](auto& s) { s.imprinterFlags = 0x01; }, [](auto& s) { return s.FormatImprinter(TRUE); }, "Disable"},
        {"post imprinter", [](auto& s) { s.imprinterFlags = 0x10; }, [](auto& s) { return s.FormatImprinter(7); }, "Enable"},
        {"light 0", [](auto&) {}, [](auto& s) { return s.FormatLightColor(); }, "White"},
        {"light 3", [](auto& s) { s.lightColour = 3; }, [](auto& s) { return s.FormatLightColor(); }, "Blue"},
        {"light 4", [](auto& s) { s.lightColour = 4; }, [](auto& s) { return s.FormatLightColor(); }, ""},
        {"side 0", [](auto&) {}, [](auto& s) { return s.FormatLightingSide(); }, "One side"},
        {"side 1", [](auto& s) { s.lightingSide = 1; }, [](auto& s) { return s.FormatLightingSide(); }, "Both sides"},
        {"side 2", [](auto& s) { s.lightingSide = 2; }, [](auto& s) { return s.FormatLightingSide(); }, ""},
        {"start/stop off", [](auto& s) { s.startStopEnabled = 0; }, [](auto& s) { return s.FormatStartStopMode(); }, "Disable"},
        {"start/stop 25 mm 500 ms", [](auto& s) { s.startStopMm = 25; s.startStopMsec = 500; },
         [](auto& s) { return s.FormatStartStopMode(); }, "25 mm 500 msec"},
        {"stream 0", [](auto&) {}, [](auto& s) { return s.FormatMultiStreamResolution(); }, "1/1"},
        {"stream 1", [](auto& s) { s.multiStreamResolution = 1; }, [](auto& s) { return s.FormatMultiStreamResolution(); }, "1/2"},
        {"stream 3", [](auto& s) { s.multiStreamResolution = 3; }, [](auto& s) { return s.FormatMultiStreamResolution(); }, "1/4"},
        {"stream 9", [](auto& s) { s.multiStreamResolution = 9; }, [](auto& s) { return s.FormatMultiStreamResolution(); }, "1/1"},
        {"background black", [](auto&) {}, [](auto& s) { return s.FormatBackgroundColor(); }, "Black"},
        {"background white", [](auto& s) { s.backgroundColour = 1; }, [](auto& s) { return s.FormatBackgroundColor(); }, "White"},
        {"deskew on", [](auto&) {}, [](auto& s) { return s.FormatMechanicalDeskew(); }, "ON"},
        {"deskew off", [](auto& s) { s.mechanicalDeskewOff = 1; }, [](auto& s) { return s.FormatMechanicalDeskew(); }, "OFF"},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps one row's change from leaking into the next, which
        // matters for the rows that rely on defaults.
        CTestModeSettings s(&info);
        c.set(s);
        // The label identifies the failing row, since many rows share the same expected text.
        EXPECT_EQ(c.format(s), c.expected) << c.what;
    }
}

// A paper index has meaning only together with the model: index 2 is A4 for code 14 but A3 for
// code 16, and index 6 is B4 for 85 but B6 for 62.
TEST(CTestModeSettingsTest, PaperSizeListByModel) {
    struct Case {
        int code;
        int index;
        const char* expected;
    };
    // The lists also differ in length. Code 14 ends with Minimum at index 8 and code 16 with
    // Minimum at index 10, so 9 and 11 are the first indexes past the end and give an empty text,
    // as -1 does.
    const Case cases[] = {
        {14, 2, "A4"},  {16, 2, "A3"},     {17, 2, "A4"},      {19, 7, "BusinessCard"},
        {16, 9, "BusinessCard"}, {16, 10, "Minimum"}, {14, 8, "Minimum"}, {14, 9, ""},
        {16, 11, ""},   {85, 6, "B4"},     {62, 6, "B6"},      {57, -1, ""},
    };
    for (const Case& c : cases) {
        CScannerInfo info = MakeInfo(c.code);
        CTestModeSettings s(&info);
        // The index is set after construction because the constructor fills in the default,
        // Letter.
        s.paperSize = c.index;
        EXPECT_EQ(s.FormatPaperSize(), c.expected) << c.code << " index " << c.index;
    }
}

TEST(CTestModeSettingsTest, LongPageModels) {
    // Runs through every value a one-byte model code can take, so the gaps are checked as strictly
    // as the ranges.
    for (int code = 0; code < 256; ++code) {
        // Within 12 to 85 the codes left out are 15, 24, 30, 31, 33 to 36 and 44. Codes below 12
        // and above 85 do not use the long page either.
        const bool longPage = (code >= 12 && code <= 14) || (code >= 16 && code <= 23) ||
                              (code >= 25 && code <= 29) || code == 32 || (code >= 37 && code <= 43) ||
                              (code >= 45 && code <= 85);
        CScannerInfo info = MakeInfo(code);
        EXPECT_EQ(CTestModeSettings(&info).UsesLongPage(), longPage ? 1 : 0) << code;
    }
    // Without an info there is no model to test, and the answer is 0. This also requires the
    // constructor to accept a null pointer.
    EXPECT_EQ(CTestModeSettings(nullptr).UsesLongPage(), 0);
}

}  // namespace

}  // namespace c_test_mode_settings_test
