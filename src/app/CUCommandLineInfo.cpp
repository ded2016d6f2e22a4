#include "app/CUCommandLineInfo.h"

#include "foundation/PathUtil.h"

void CUCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last, const char* given) {
    const char* text = param ? param : "";
    m_params.push_back(Param{flag ? 1 : 0, text, given ? given : text});
    if (!last) return;
    m_nParams = static_cast<int>(m_params.size());
    ScanKeywords();
}

void CUCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* given = argv[i] ? argv[i] : "";
        const BOOL flag = (given[0] == '/' || given[0] == '-') ? TRUE : FALSE;
        ParseParam(flag ? given + 1 : given, flag, i + 1 == argc ? TRUE : FALSE, given);
    }
}

int CUCommandLineInfo::StartUpExitCode() const {
    if (m_nParams != 0 && !m_bKeyword) return 1;
    if (m_bInf && (m_strInf.empty() || !IsValidFullPath(m_strInf))) return 1;
    return 0;
}

std::string CUCommandLineInfo::StartUpProblem() const {
    if (m_nParams != 0 && !m_bKeyword) return "no keyword among the parameters; nothing is done";
    if (m_bInf && m_strInf.empty()) return "INF needs the full path of the report file after it";
    if (m_bInf && !IsValidFullPath(m_strInf))
        return "INF: \"" + m_strInf + "\" is not a valid full path" + (m_strInf[0] != '/' ? " (it must start with /)" : "");
    return {};
}

void CUCommandLineInfo::ScanKeywords() {
    // Each keyword is looked for from the first parameter and acts at its
    // first occurrence only, so a keyword given twice counts once.
    auto find = [this](const char* keyword) -> int {
        for (size_t i = 0; i < m_params.size(); ++i)
            if (m_params[i].text == keyword) return static_cast<int>(i);
        return -1;
    };
    auto found = [&](const char* keyword) {
        if (find(keyword) < 0) return false;
        m_bKeyword = 1;
        return true;
    };

    if (found("WQJ")) m_bFactorySwitch = 1;
    if (const int i = find("INF"); i >= 0) {
        m_bKeyword = 1;
        m_bInf = 1;
        // The framework takes one "/" or "-" off every parameter; a path
        // typed with a leading "/" is a full path here and keeps it.
        if (static_cast<size_t>(i) + 1 < m_params.size()) {
            const Param& path = m_params[i + 1];
            m_strInf = path.given.rfind('/', 0) == 0 ? path.given : path.text;
        }
    }
    if (found("Indicator")) m_bIndicator = 1;
    for (const char* word : {"INSPECTION", "RESET"}) {
        if (found(word)) {
            m_bInspection = 1;
            m_strInspection = m_params.back().text;
        }
    }
    if (found("W10")) m_nCaution = 1;
    if (found("W20")) m_nCaution = 3;
    if (found("W21")) m_bCautionPost = 1;
    if (found("W22")) m_bCautionPost = 1;
    // "NW" and "USB" in one scan: whichever comes first decides.
    for (const Param& p : m_params) {
        if (p.text == "NW" || p.text == "USB") {
            m_nInterface = p.text == "NW" ? 2 : 1;
            m_bKeyword = 1;
            break;
        }
    }
}
