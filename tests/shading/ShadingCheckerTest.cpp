// The shading checker opened on emulated scanners of each family: a known
// spike in the factory gains of the flash comes out as the largest
// deviation and a dust pixel of its channel, in the model's own encoding
// and line length; Save writes the CSV file and the dust information
// beside it (and nothing when the CSV fails); the display range follows
// the edits, spins, buttons and scroll bar; a model without a checker
// layout is refused before anything is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "foundation/WorkFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/UrlService.h"
#include "shading/CDlgShadingChecker.h"
#include "shading/ShadingObjectKind.h"
#include "shading/ShadingResource.h"
#include "support/TempDir.h"

namespace shading_checker_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSpike = 1000;  // front green of the first line: coefficient 1023 (or 65535) over a flat 511

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

class RecordingUrls final : public IUrlService {
public:
    RecordingUrls() : m_previous(SetUrlService(this)) {}
    ~RecordingUrls() override { SetUrlService(m_previous); }
    bool Open(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
    std::vector<std::string> opened;

private:
    IUrlService* m_previous;
};

}  // namespace

class ShadingChecker : public ModelRoad {
protected:
    void SetUp() override {
        ModelRoad::SetUp();
        fs::create_directories(Dir().path() / "documents");
        SetWorkFolderRootForTesting((Dir().path() / "documents").string());
    }
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        SetWorkFolderRootForTesting("");
        ModelRoad::TearDown();
    }
    std::string Setup(const char* key) const {
        char value[512] = {};
        GetPrivateProfileStringA("Setup", key, "", value, sizeof value,
                                 (Dir().path() / "program" / "Dorvik.ini").c_str());
        return value;
    }
    void Dorvik(const std::string& setup) const {
        std::string text = setup;
        for (const char* section : {"ShadingCheck", "ShadingCheckT4412R", "ShadingCheckT2279R"})
            text += std::string("[") + section + "]\nMedianWidth=9\nThreshold=30\n";
        Dir().Write("program/Dorvik.ini", text);
    }

    // Opens a scanner of `code` and writes into its flash factory gains
    // that are flat but for a spike at kSpike in the front green of the
    // first line, and a second mark the case names in another channel.
    // Returns the pixel of the second mark (0-based).
    int OpenWithSpikes(int code) {
        scanner = OpenProfile(code, info);
        if (!scanner) return -1;
        switch (ShadingObjectFor(info)) {
        case ShadingObjectKind::Code40: return WriteCode40();
        case ShadingObjectKind::Code42: return WriteCode42();
        default: return WriteDefault(code);
        }
    }
    int WriteDefault(int code) {
        CShadingData data;
        data.Init(&info);
        EXPECT_EQ(data.AllocBuffers(), 1);
        for (int k = 0; k < 6; ++k) {
            std::span<WORD> gain = data.ArrayOf(CShadingData::FACTORY_FRONT_GAIN + k);
            std::fill(gain.begin(), gain.end(), WORD{512});
        }
        data.ArrayOf(CShadingData::FACTORY_FRONT_GAIN + 1)[kSpike] = 0;    // 1023: +100 %
        data.ArrayOf(CShadingData::FACTORY_BACK_GAIN + 2)[4000] = 1023;    // 341: -33 %
        if (UsesPackedShadingEncoding(static_cast<BYTE>(code)))
            EXPECT_EQ(data.PackImagePacked10(), 1);
        else
            EXPECT_EQ(data.PackImageBE32(), 1);
        EXPECT_EQ(CShadingData::WriteFlashChunked(info, data.GetAddress(), CShadingData::kImageSize,
                                                  data.m_image.data()),
                  1);
        return 4000;
    }
    int WriteCode40() {
        CShadingDataCode40 data;
        data.Init(&info);
        EXPECT_EQ(data.AllocBuffers(), 1);
        using C = CShadingDataCode40;
        for (int side : {C::FACTORY_300_FRONT, C::FACTORY_300_BACK, C::FACTORY_600_FRONT, C::FACTORY_600_BACK})
            for (int colour : {C::RED, C::GREEN, C::BLUE}) {
                std::span<WORD> a = data.ArrayOf(C::SideArray(side, colour));
                std::fill(a.begin(), a.end(), WORD{512});
            }
        // The 600-dpi back red mark lies beyond 5400 on the wide layout.
        const int mark = data.IsLayout45() ? 7000 : 5000;
        data.ArrayOf(C::SideArray(C::FACTORY_300_FRONT, C::GREEN))[kSpike] = 0;
        data.ArrayOf(C::SideArray(C::FACTORY_600_BACK, C::RED))[static_cast<size_t>(mark)] = 0;
        EXPECT_EQ(data.IsLayout45() ? data.PackImage45() : data.PackImage(), 1);
        EXPECT_EQ(CShadingData::WriteFlashChunked(info, data.GetAddress(), data.ImageSize(), data.Image().data()), 1);
        return mark;
    }
    int WriteCode42() {
        CShadingDataCode42 data;
        data.Init(&info);
        EXPECT_EQ(data.AllocBuffers(), 1);
        using C = CShadingDataCode42;
        for (int set : {C::FACTORY_300, C::FACTORY_600, C::FACTORY_GREY})
            for (int side : {C::FRONT, C::BACK})
                for (int slot : {C::RED, C::GREEN, C::BLUE}) {
                    std::span<WORD> a = data.ArrayOf(set, side, slot);
                    std::fill(a.begin(), a.end(), WORD{4096});
                }
        data.ArrayOf(C::FACTORY_300, C::FRONT, C::GREEN)[kSpike] = 2048;  // 65535 over 32767: +100 %
        data.ArrayOf(C::FACTORY_GREY, C::BACK, C::GREY)[3000] = 2048;
        EXPECT_EQ(data.PackImage(), 1);
        EXPECT_EQ(CShadingData::WriteFlashChunked(info, data.GetAddress(), C::kImageSize, data.Image().data()), 1);
        return 3000;
    }

    CScannerInfo info;
    std::shared_ptr<emu::ScannerEmulator> scanner;
};

TEST_F(ShadingChecker, EachFamilyFindsTheSpikeInItsOwnLayout) {
    enum class Then { BackSide, Back600, BackGrey600 };
    const struct {
        const char* name;
        int code;
        CDlgShadingChecker::Family family;
        int pixels;       // N at opening
        int pixels600;    // after choosing 600 dpi (0: no choice)
        const char* top;  // the top level label
        Then then;
        const char* secondMax;  // the second mark as its channel's label shows it
        UINT secondId;
    } cases[] = {
        {"packed_37", 37, CDlgShadingChecker::Family::Default, 5400, 0, "1023", Then::BackSide, "-033 [P:4001]",
         IDC_STATIC_MAX_DIFF_B},
        {"words_5", 5, CDlgShadingChecker::Family::Default, 5400, 0, "1023", Then::BackSide, "-033 [P:4001]",
         IDC_STATIC_MAX_DIFF_B},
        {"words_44", 44, CDlgShadingChecker::Family::Default, 5400, 0, "1023", Then::BackSide, "-033 [P:4001]",
         IDC_STATIC_MAX_DIFF_B},
        {"code40_41", 41, CDlgShadingChecker::Family::Code40, 2592, 5184, "1023", Then::Back600, "0100 [P:5001]",
         IDC_STATIC_MAX_DIFF_R},
        {"code40_45", 45, CDlgShadingChecker::Family::Code40, 3888, 7776, "1023", Then::Back600, "0100 [P:7001]",
         IDC_STATIC_MAX_DIFF_R},
        {"code42_42", 42, CDlgShadingChecker::Family::Code42, 2592, 5184, "65535", Then::BackGrey600,
         "0100 [P:3001]", IDC_STATIC_MAX_DIFF_R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dorvik("");
        const int mark = OpenWithSpikes(c.code);
        ASSERT_GE(mark, 0);
        CDlgShadingChecker dlg;
        dlg.SetScanner(&info);
        ASSERT_EQ(dlg.GetFamily(), c.family);
        const INT_PTR result = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(dlg.m_nPixels, c.pixels);
            EXPECT_EQ(t.Text(IDC_STATIC_END_DISP), std::to_string(c.pixels));
            EXPECT_EQ(t.Text(IDC_STATIC_LEVEL_100), c.top);
            EXPECT_EQ(t.Text(IDC_STATIC_MEDIAN_WIDTH), "9");
            EXPECT_EQ(t.Text(IDC_STATIC_THRESHOLD), "30 %");
            // Front: the spike in green alone.
            EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), "0100 [P:1001]");
            EXPECT_EQ(t.Text(IDC_STATIC_NUM_DIFF_G), "0001");
            EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_R), "0000 [P:0000]");
            EXPECT_EQ(t.Text(IDC_STATIC_NUM_DIFF_B), "0000");
            EXPECT_EQ(dlg.m_dust[1].dustPixels, std::vector<int>{kSpike});
            ASSERT_EQ(dlg.GraphPointCount(), c.pixels);
            EXPECT_LT(dlg.GraphPoints(1)[kSpike].y, dlg.GraphPoints(1)[kSpike - 1].y) << "the spike is not drawn";
            EXPECT_EQ(t.Visible(IDC_RADIO_300DPI2), c.pixels600 != 0);
            EXPECT_EQ(t.Visible(IDC_RADIO_COLOR2), c.family == CDlgShadingChecker::Family::Code42);
            EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / ("shading_checker_" + std::string(c.name) + ".png")).string()));

            if (c.then == Then::Back600 || c.then == Then::BackGrey600) {
                ASSERT_TRUE(t.Click(IDC_RADIO_600DPI2));
                EXPECT_EQ(dlg.m_nPixels, c.pixels600);
                EXPECT_EQ(t.Text(IDC_EDIT_END_NUM), std::to_string(c.pixels600));
                EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), "0000 [P:0000]");  // the first line's spike is gone
            }
            if (c.then == Then::BackGrey600) {
                ASSERT_TRUE(t.Enabled(IDC_RADIO_GRAY));
                ASSERT_TRUE(t.Click(IDC_RADIO_GRAY));
                EXPECT_FALSE(t.Enabled(IDC_CHECK_G));
            }
            ASSERT_TRUE(t.Click(IDC_RADIO_BACK));
            EXPECT_EQ(t.Text(c.secondId), c.secondMax);
            if (c.then == Then::BackGrey600) {
                EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), "0000 [P:0000]");
                EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_B), "0000 [P:0000]");
            }
            // The dust view: levels in per cent, the mark's channel below or above the middle.
            ASSERT_TRUE(t.Click(IDC_RADIO_DISP_MODE3));
            EXPECT_EQ(t.Text(IDC_STATIC_LEVEL_100), "100%");
            EXPECT_EQ(t.Text(IDC_STATIC_LEVEL_0), "-100%");
            EXPECT_TRUE(t.SaveScreenshot(
                (TestOutputDir() / ("shading_checker_" + std::string(c.name) + "_back_dust.png")).string()));
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(Setup("ShadingGraphStart"), "1");
        EXPECT_EQ(Setup("ShadingGraphDispMode"), "0");
    }
}

// Get Data whose read fails on codes 40-43: the check runs on the arrays
// the failed read left cleared, so the previous read's spike, its dust
// pixel and its curve are gone: flat curves, no dust.
TEST_F(ShadingChecker, FailedGetDataChecksClearedArrays) {
    for (const int code : {41, 42}) {
        SCOPED_TRACE(code);
        Dorvik("");
        ASSERT_GE(OpenWithSpikes(code), 0);
        CDlgShadingChecker dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            ASSERT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), "0100 [P:1001]");
            // Every flash read of the next Get Data fails; the command
            // layer says so.
            scanner->Faults().CheckConditionOnPage(0xE0, 0x96, {.key = 4, .asc = 0x44}, 1);
            messages->Expect("", IDOK);
            ASSERT_TRUE(t.Click(IDC_BUTTON_GET));
            EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), "0000 [P:0000]");
            EXPECT_EQ(t.Text(IDC_STATIC_NUM_DIFF_G), "0000");
            EXPECT_TRUE(dlg.m_dust[1].dustPixels.empty());
            ASSERT_EQ(dlg.GraphPointCount(), 2592);
            const std::vector<POINT>& green = dlg.GraphPoints(1);
            EXPECT_EQ(green[kSpike].y, green[kSpike - 1].y) << "the old spike is still drawn";
            EXPECT_EQ(green[kSpike].y, 0) << "a cleared array has the highest coefficient";
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(ShadingChecker, ModelsWithoutACheckerLayoutAreRefusedUnread) {
    for (const int code : {62, 55, 57, 47}) {
        SCOPED_TRACE(code);
        scanner = OpenProfile(code, info);
        ASSERT_TRUE(scanner);
        WireLog::Get().Clear();
        CDlgShadingChecker dlg;
        dlg.SetScanner(&info);
        EXPECT_EQ(dlg.GetFamily(), CDlgShadingChecker::Family::None);
        messages->Expect("cannot read the shading data");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(WireLog::Get().Commands().empty()) << "the scanner was asked something";
        EXPECT_EQ(Setup("ShadingGraphStart"), "");
    }
}

TEST_F(ShadingChecker, MedianWidthIsBounded) {
    // A mistyped width of billions would ask for gigabytes of windows and
    // minutes of sorting.
    const struct {
        int code;
        const char* width;
        const char* shown;
        const char* maxGreen;  // the spike's channel on the front (nullptr: not looked at)
    } cases[] = {
        {37, "16", "16", "0100 [P:1001]"},
        {37, "-7", "0", "0000 [P:0000]"},  // a window of one: the median is the pixel itself
        {37, "2000000000", "1001", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.width);
        std::string text;
        for (const char* section : {"ShadingCheck", "ShadingCheckT2279R"})
            text += std::string("[") + section + "]\nMedianWidth=" + c.width + "\nThreshold=30\n";
        Dir().Write("program/Dorvik.ini", text);
        ASSERT_GE(OpenWithSpikes(c.code), 0);
        CDlgShadingChecker dlg;
        dlg.SetScanner(&info);
        DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Text(IDC_STATIC_MEDIAN_WIDTH), c.shown);
            if (c.maxGreen) {
                EXPECT_EQ(t.Text(IDC_STATIC_MAX_DIFF_G), c.maxGreen);
            }
            EXPECT_TRUE(t.Click(IDCANCEL));
        });
    }
}

TEST_F(ShadingChecker, SaveWritesTheCsvAndTheDustInformationBesideIt) {
    Dorvik("");
    ASSERT_EQ(OpenWithSpikes(37), 4000);
    const fs::path saves = Dir().path() / "saves";
    fs::create_directories(saves);
    fs::create_directories(saves / "folder.csv");  // a CSV that cannot be written
    RecordingUrls urls;
    CDlgShadingChecker dlg;
    dlg.SetScanner(&info);
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        const std::string scanLog = (Dir().path() / "documents" / "ScanLog").string() + "/";
        // 1. A typed name: the dust file takes the proposal's name.
        messages->ExpectFile((saves / "MyData.csv").string());
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_EQ(messages->fileRequests().back().fileName, "SC0000.csv");
        EXPECT_EQ(messages->fileRequests().back().initialFolder, scanLog);
        EXPECT_EQ(CountLines(ReadFile(saves / "MyData.csv")), static_cast<size_t>(CShadingData::kCsvRows));
        const std::string dust = ReadFile(saves / "SC0000-DustInfo.txt");
        EXPECT_EQ(dust.rfind("median width = 9\r\nthreshold = 30 %\r\n", 0), 0u);
        EXPECT_NE(dust.find("[Front:Green Pix:1001 Dust:0100 White Coff:1023 Median:0511]\r\n"), std::string::npos);
        EXPECT_NE(dust.find("[Back :Blue  Pix:4001 Dust:-033 White Coff:0341 Median:0511]\r\n"), std::string::npos);
        EXPECT_EQ(Setup("ShadingGraphDataFile"), (saves / "MyData.csv").string());

        // 2. No number in "MyData": SC0000 again, in its folder; then numbered on.
        messages->ExpectFile((saves / "SC0041.csv").string());
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_EQ(messages->fileRequests().back().fileName, "SC0000.csv");
        EXPECT_EQ(messages->fileRequests().back().initialFolder, saves.string() + "/");
        EXPECT_TRUE(fs::exists(saves / "SC0041.csv"));

        // 3. The CSV fails: no dust file, the last path stays.
        messages->ExpectFile((saves / "folder.csv").string());
        messages->Expect("");
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_EQ(messages->fileRequests().back().fileName, "SC0042.csv");
        EXPECT_FALSE(fs::exists(saves / "SC0042-DustInfo.txt"));
        EXPECT_EQ(Setup("ShadingGraphDataFile"), (saves / "SC0041.csv").string());

        // 4. The dust file cannot be made: the system's words; the CSV counts.
        fs::create_directories(saves / "SC0042-DustInfo.txt");
        messages->ExpectFile((saves / "good.csv").string());
        messages->Expect("");
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_TRUE(fs::exists(saves / "good.csv"));
        EXPECT_EQ(Setup("ShadingGraphDataFile"), (saves / "good.csv").string());

        // 5. Cancel writes nothing; a last name SC9999 proposes SC0000.
        WritePrivateProfileStringA("Setup", "ShadingGraphDataFile", (saves / "SC9999.csv").c_str(),
                                   (Dir().path() / "program" / "Dorvik.ini").c_str());
        messages->ExpectFile("");
        ASSERT_TRUE(t.Click(IDC_BUTTON_SAVE));
        EXPECT_EQ(messages->fileRequests().back().fileName, "SC0000.csv");
        EXPECT_FALSE(fs::exists(saves / "SC0000.csv"));

        // Info: the dust information beside the last CSV, handed to the desktop.
        ASSERT_TRUE(t.Click(IDC_BUTTON_INFO));
        ASSERT_EQ(urls.opened.size(), 1u);
        EXPECT_EQ(urls.opened[0], (saves / "ShadingDustInf.txt").string());
        EXPECT_EQ(ReadFile(saves / "ShadingDustInf.txt"), dust);
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(messages->pending(), 0u);
}

TEST_F(ShadingChecker, RangeFollowsEditsSpinsButtonsAndScrollBar) {
    Dorvik("[Setup]\nShadingGraphStart=100\nShadingGraphEnd=199\nShadingGraphDispMode=1\n");
    ASSERT_GE(OpenWithSpikes(37), 0);
    CDlgShadingChecker dlg;
    dlg.SetScanner(&info);
    auto range = [&](int start, int end) {
        EXPECT_EQ(dlg.m_nRangeStart, start);
        EXPECT_EQ(dlg.m_nRangeEnd, end);
    };
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.Checked(IDC_RADIO2));
        EXPECT_EQ(t.Text(IDC_EDIT_START_NUM), "100");
        EXPECT_EQ(t.Text(IDC_STATIC_START_DISP), "100");
        EXPECT_EQ(t.Text(IDC_STATIC_END_DISP), "199");
        EXPECT_TRUE(t.Visible(IDC_SCROLLBAR));
        EXPECT_EQ(t.Position(IDC_SCROLLBAR), 100);
        EXPECT_EQ(dlg.GraphPointCount(), 100);

        const struct {
            const char* name;
            std::function<bool()> act;
            int start, end;
        } steps[] = {
            {"line right", [&] { return t.Scroll(IDC_SCROLLBAR, SB_LINERIGHT); }, 101, 200},
            {"page right", [&] { return t.Scroll(IDC_SCROLLBAR, SB_PAGERIGHT); }, 111, 210},
            {"line left", [&] { return t.Scroll(IDC_SCROLLBAR, SB_LINELEFT); }, 110, 209},
            {"thumb", [&] { return t.Scroll(IDC_SCROLLBAR, SB_THUMBPOSITION, 3000); }, 3000, 3099},
            {"to the end", [&] { return t.Click(IDC_BUTTON_RIGHT); }, 5301, 5400},
            {"thumb past the end stays", [&] { return t.Scroll(IDC_SCROLLBAR, SB_LINERIGHT); }, 5301, 5400},
            {"to the start", [&] { return t.Click(IDC_BUTTON_LEFT); }, 1, 100},
            {"to the middle", [&] { return t.Click(IDC_BUTTON_MIDLE); }, 2651, 2750},
            {"typed end below start ignored", [&] { return t.Type(IDC_EDIT_END_NUM, "2600"); }, 2651, 2750},
            {"typed end", [&] { return t.Type(IDC_EDIT_END_NUM, "2700"); }, 2651, 2700},
            {"typed start beyond N ignored", [&] { return t.Type(IDC_EDIT_START_NUM, "6000"); }, 2651, 2700},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.name);
            ASSERT_TRUE(s.act());
            range(s.start, s.end);
            EXPECT_EQ(dlg.GraphPointCount(), s.end - s.start + 1);
        }
        ASSERT_TRUE(t.Focus(IDC_EDIT_END_NUM));  // the start edit loses the focus: valid values back
        EXPECT_EQ(t.Text(IDC_EDIT_START_NUM), "2651");

        // The end spun below the start: an empty range draws no curve.
        ASSERT_TRUE(t.Spin(IDC_SPIN_END_NUM, -100));
        range(2651, 2600);
        EXPECT_EQ(dlg.GraphPointCount(), 0);
        EXPECT_FALSE(t.Visible(IDC_SCROLLBAR));
        EXPECT_TRUE(t.SaveScreenshot((TestOutputDir() / "shading_checker_empty_range.png").string()));

        ASSERT_TRUE(t.Click(IDC_RADIO1));
        EXPECT_EQ(dlg.GraphPointCount(), 5400);
        EXPECT_FALSE(t.Enabled(IDC_EDIT_START_NUM));
        EXPECT_EQ(t.Text(IDC_STATIC_END_DISP), "5400");
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
    EXPECT_EQ(Setup("ShadingGraphStart"), "2651");
    EXPECT_EQ(Setup("ShadingGraphEnd"), "2600");
    EXPECT_EQ(Setup("ShadingGraphDispMode"), "0");

    // The stored empty range opens as the whole line; the whole range hides the bar.
    CDlgShadingChecker again;
    again.SetScanner(&info);
    DialogTester::RunModal(again, [&](DialogTester& t) {
        EXPECT_EQ(again.m_nRangeStart, 1);
        EXPECT_EQ(again.m_nRangeEnd, 5400);
        EXPECT_FALSE(t.Visible(IDC_SCROLLBAR));
        // Resizing: the graph grows with the window, the buttons follow the
        // corner; it never becomes smaller than at opening.
        const CRect graph = t.Rect(IDC_STATIC_FOCUS_DISP);
        const CRect close = t.Rect(IDCANCEL);
        const CRect client = t.ClientRect();
        again.SetWindowPos(nullptr, 0, 0, t.WindowRect().Width() + 40, t.WindowRect().Height() + 50,
                           SWP_NOMOVE | SWP_NOZORDER);
        const int dx = t.ClientRect().Width() - client.Width();
        const int dy = t.ClientRect().Height() - client.Height();
        EXPECT_GT(dy, 0);
        EXPECT_EQ(t.Rect(IDC_STATIC_FOCUS_DISP).Width(), graph.Width() + dx);
        EXPECT_EQ(t.Rect(IDC_STATIC_FOCUS_DISP).Height(), graph.Height() + dy);
        EXPECT_EQ(t.Rect(IDCANCEL).left, close.left + dx);
        EXPECT_EQ(t.Rect(IDCANCEL).top, close.top + dy);
        EXPECT_EQ(t.Rect(IDC_STATIC_LEVEL_0).bottom, t.Rect(IDC_STATIC_FOCUS_DISP).bottom);
        again.SetWindowPos(nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        EXPECT_EQ(t.ClientRect().Width(), client.Width());
        EXPECT_EQ(t.ClientRect().Height(), client.Height());
        EXPECT_TRUE(t.Click(IDCANCEL));
    });
}

}  // namespace shading_checker_test
