/*
 * Collects a scanner's image settings from text and applies them in one step. Set checks each
 * value and keeps it in an optional member, so ApplyTo can tell a key that was never given from
 * one given its default value. ApplyTo then picks the page source from the collected keys
 * together, which is why it has to run after the last Set. Keys that were not given leave the
 * matching part of the scanner untouched.
 */
#include "emulator/ImageSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

#include "emulator/ScannerEmulator.h"
#include "emulator/ShadingSheetSource.h"
#include "emulator/TestChartSource.h"

namespace emu {

namespace {

// Keys are compared exactly with these lower-case names, so callers must lower-case a key before
// passing it to Knows or Set.
constexpr const char* kPageSource = "pagesource";
constexpr const char* kPagesInFeeder = "pagesinfeeder";
constexpr const char* kChartOffset = "chartoffset";
constexpr int kMostPages = 9999;
constexpr double kMostOffsetMm = 50;

std::string Lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The whole text is one number.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    const char* first = t.data();
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
    // Parsing must also consume the whole text: "12x" stops at the x and is refused, as is a
    // number too large for the type.
    return error == std::errc() && end == t.data() + t.size();
}

}  // namespace

bool ImageSettings::Knows(const std::string& key) {
    return key == kPageSource || key == kPagesInFeeder || key == kChartOffset;
}

// Members are assigned only after a value has passed its checks, so a refused value leaves an
// earlier one in force. A repeated key replaces the previous value.
bool ImageSettings::Set(const std::string& key, const std::string& value, std::string& problem) {
    if (key == kPageSource) {
        const std::string v = Lower(Trim(value));
        if (v == "blank") m_source = Source::Blank;
        else if (v == "chart") m_source = Source::Chart;
        else if (v == "shadingsheet") m_source = Source::ShadingSheet;
        else {
            problem = "PageSource must be Blank, Chart or ShadingSheet";
            return false;
        }
        return true;
    }
    if (key == kPagesInFeeder) {
        int pages = 0;
        if (!ParseNumber(value, pages) || pages < -1 || pages > kMostPages) {
            problem = "PagesInFeeder must be a number from -1 to 9999";
            return false;
        }
        m_pagesInFeeder = pages;
        return true;
    }
    if (key == kChartOffset) {
        // Splits at the first comma: "1.5,-0.8" gives x 1.5 and y -0.8. A second comma would fall
        // into the y text and fail its parse. The limits below are written as a negated <= so that
        // a NaN, which from_chars accepts, is refused too.
        const auto comma = value.find(',');
        double x = 0, y = 0;
        if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), x) ||
            !ParseNumber(value.substr(comma + 1), y) || !(std::abs(x) <= kMostOffsetMm) ||
            !(std::abs(y) <= kMostOffsetMm)) {
            problem = "ChartOffset must be two millimetre values from -50 to 50, as x,y";
            return false;
        }
        m_chartOffset = Offset{x, y};
        return true;
    }
    problem = "unknown key \"" + key + "\"";
    return false;
}

void ImageSettings::ApplyTo(ScannerEmulator& scanner) const {
    // An offset for the chart asks for the chart when no source is named.
    const Source wanted = m_source.value_or(m_chartOffset ? Source::Chart : Source::Blank);
    // Stays null when neither a source nor an offset was given, which keeps the scanner's present
    // source. For that reason the blank source is made on m_source and not on `wanted`, which is
    // also Blank when nothing was set.
    std::shared_ptr<ImageSource> source;
    if (m_source == Source::Blank) source = std::make_shared<BlankPageSource>();
    if (m_source == Source::ShadingSheet) source = std::make_shared<ShadingSheetSource>();
    // Reached by PageSource=Chart or by an offset alone. With Blank or ShadingSheet named, a
    // collected offset has no effect.
    if (wanted == Source::Chart) {
        auto chart = std::make_shared<TestChartSource>();
        const Offset offset = m_chartOffset.value_or(Offset{});
        chart->front.offsetXmm = chart->back.offsetXmm = offset.x;
        chart->front.offsetYmm = chart->back.offsetYmm = offset.y;
        source = std::move(chart);
    }
    if (!source && !m_pagesInFeeder) return;
    scanner.WithRuntime([&](DeviceRuntime& runtime) {
        if (source) runtime.scan.source = source;
        if (m_pagesInFeeder) runtime.scan.pagesInFeeder = *m_pagesInFeeder;
    });
}

}  // namespace emu
