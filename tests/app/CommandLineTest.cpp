#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CUCommandLineInfo.h"

namespace command_line_test {
namespace {

// A command line's record, as the non-default fields in a fixed order, and
// how start-up ends.
struct Case {
    std::vector<std::string> args;
    std::string want;
};

std::string Summary(const CUCommandLineInfo& info) {
    std::string s;
    auto add = [&s](const std::string& token) { s += (s.empty() ? "" : " ") + token; };
    if (info.m_bFactorySwitch) add("factory");
    if (info.m_bIndicator) add("indicator");
    if (info.m_bInspection) add("inspection=" + info.m_strInspection);
    if (info.m_nCaution) add("caution=" + std::to_string(info.m_nCaution));
    if (info.m_bCautionPost) add("post");
    if (info.m_nInterface) add("iface=" + std::to_string(info.m_nInterface));
    if (info.m_bInf) add("inf=" + info.m_strInf);
    if (info.StartUpExitCode()) add("exit=" + std::to_string(info.StartUpExitCode()));
    return s;
}

CUCommandLineInfo Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"harrowfeld"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    CUCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    return info;
}

std::string Show(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += "[" + a + "] ";
    return s;
}

TEST(CommandLine, ArgumentListsGiveFlagsAndExitCodes) {
    const std::vector<Case> cases = {
        {{}, ""},
        // One keyword each, with and without the leading "/" or "-".
        {{"WQJ"}, "factory"},
        {{"/WQJ"}, "factory"},
        {{"-WQJ"}, "factory"},
        {{"Indicator"}, "indicator"},
        {{"INSPECTION"}, "inspection=INSPECTION"},
        {{"/RESET"}, "inspection=RESET"},
        {{"W10"}, "caution=1"},
        {{"W20"}, "caution=3"},
        {{"W10", "W20"}, "caution=3"},
        {{"W21"}, "post"},
        {{"-W22"}, "post"},
        {{"NW"}, "iface=2"},
        {{"USB"}, "iface=1"},
        {{"USB", "NW"}, "iface=1"},
        {{"NW", "/USB"}, "iface=2"},
        {{"WQJ", "WQJ"}, "factory"},
        // Keywords are exact and case-sensitive; only one prefix comes off.
        {{"wqj"}, "exit=1"},
        {{"inf"}, "exit=1"},
        {{"/indicator"}, "exit=1"},
        {{"//WQJ"}, "exit=1"},
        {{"WQJX"}, "exit=1"},
        {{"hello", "world"}, "exit=1"},
        // Other parameters beside a keyword are ignored.
        {{"hello", "WQJ", "world"}, "factory"},
        // The word kept with INSPECTION/RESET is the last parameter's.
        {{"Indicator", "RESET"}, "indicator inspection=RESET"},
        {{"RESET", "Indicator"}, "indicator inspection=Indicator"},
        {{"INSPECTION", "extra"}, "inspection=extra"},
        {{"INSPECTION", "/extra"}, "inspection=extra"},
        // The report: a full path after INF, kept whole with its leading "/".
        {{"INF", "/tmp/Scanner.txt"}, "inf=/tmp/Scanner.txt"},
        {{"/INF", "/tmp/Scanner.txt", "W10"}, "caution=1 inf=/tmp/Scanner.txt"},
        {{"INF"}, "inf= exit=1"},
        {{"WQJ", "INF"}, "factory inf= exit=1"},
        {{"INF", "Scanner.txt"}, "inf=Scanner.txt exit=1"},
        // A leading "-" comes off the path as off any parameter.
        {{"INF", "-/tmp/Scanner.txt"}, "inf=/tmp/Scanner.txt"},
        {{"INF", "-tmp/Scanner.txt"}, "inf=tmp/Scanner.txt exit=1"},
        {{"INF", "/tmp/bad|name.txt"}, "inf=/tmp/bad|name.txt exit=1"},
        {{"INF", "/"}, "inf=/ exit=1"},
        {{"INF", "/tmp/" + std::string(300, 'a')},
         "inf=/tmp/" + std::string(300, 'a') + " exit=1"},
        // Only the first INF counts; the path is the parameter after it.
        {{"INF", "/tmp/a.txt", "INF", "/tmp/b.txt"}, "inf=/tmp/a.txt"},
        {{"INF", "WQJ"}, "factory inf=WQJ exit=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.args));
        const CUCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(info.m_nParams, static_cast<int>(c.args.size()));
        EXPECT_EQ(Summary(info), c.want);
    }
}

TEST(CommandLine, ParametersAreKeptInOrderWithTheirPrefixFlag) {
    const CUCommandLineInfo info = Parse({"/WQJ", "plain", "-x"});
    ASSERT_EQ(info.m_params.size(), 3u);
    EXPECT_EQ(info.m_params[0].flag, 1);
    EXPECT_EQ(info.m_params[0].text, "WQJ");
    EXPECT_EQ(info.m_params[1].flag, 0);
    EXPECT_EQ(info.m_params[1].text, "plain");
    EXPECT_EQ(info.m_params[2].text, "x");
    EXPECT_EQ(info.m_params[2].given, "-x");
    EXPECT_EQ(info.m_bKeyword, 1);
}

TEST(CommandLine, NothingIsScannedBeforeTheLastParameter) {
    CUCommandLineInfo info;
    info.ParseParam("WQJ", FALSE, FALSE);
    EXPECT_EQ(info.m_bFactorySwitch, 0);
    EXPECT_EQ(info.m_nParams, 0);
    info.ParseParam("USB", FALSE, TRUE);
    EXPECT_EQ(info.m_bFactorySwitch, 1);
    EXPECT_EQ(info.m_nInterface, 1);
    EXPECT_EQ(info.m_nParams, 2);
}

}  // namespace

}  // namespace command_line_test
