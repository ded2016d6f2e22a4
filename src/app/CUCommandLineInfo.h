#pragma once
// The program's command line: the parameters in order and one field per
// keyword. Keywords are compared exactly and case-sensitively with the whole
// parameter, after one leading "/" or "-" has been taken off, so "/WQJ",
// "-WQJ" and "WQJ" are the same keyword. Parameters that are no keyword stay
// in the list and have no other effect.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CUCommandLineInfo {
public:
    // One parameter as the framework handed it over.
    struct Param {
        int flag = 0;       // 1 when it began with "/" or "-"
        std::string text;   // without that first character
        std::string given;  // as typed (a report path keeps a leading "/")
    };

    CUCommandLineInfo() = default;
    virtual ~CUCommandLineInfo() = default;

    std::vector<Param> m_params;
    int m_bFactorySwitch = 0;    // "WQJ": engineering functions
    int m_bIndicator = 0;        // "Indicator": the information panel stays empty
    int m_bInspection = 0;       // "INSPECTION" or "RESET"
    std::string m_strInspection; // with it: the last parameter's text
    int m_nCaution = 0;          // "W10" 1, "W20" 3, else 0
    int m_bCautionPost = 0;      // "W21" or "W22"
    int m_nInterface = 0;        // "NW" 2, "USB" 1, else 0 (any)
    int m_bKeyword = 0;          // at least one keyword was found
    int m_nParams = 0;           // number of parameters (set with the last one)
    int m_bInf = 0;              // "INF": the unattended short report
    std::string m_strInf;        // the parameter after "INF": the report's full path

    // The framework's parameter routine, called once per parameter in order:
    // `param` without its leading "/" or "-", `flag` whether one was taken
    // off, `last` non-zero for the final one, which starts the keyword scan.
    // `given` is the parameter as typed (null: the same as `param`); "INF"
    // takes it as the report path when it begins with "/" (a full path
    // here), else the text without its leading "-".
    virtual void ParseParam(const char* param, BOOL flag, BOOL last, const char* given = nullptr);

    // The framework's command-line parse: every argument after the program
    // name goes to ParseParam, one leading "/" or "-" taken off.
    void ParseCommandLine(int argc, const char* const* argv);

    // Start-up's two rules: 1 when the process must end at once with exit
    // code 1 (parameters without any keyword; "INF" without a path, or with
    // one that is not a valid full path), else 0.
    int StartUpExitCode() const;
    // Why StartUpExitCode is not 0, in one line for the person who typed
    // the command; "" when it is 0.
    std::string StartUpProblem() const;

private:
    void ScanKeywords();
};
