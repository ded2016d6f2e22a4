#pragma once
// The writes of one report section: the first that fails sets the result
// code 4 (the file could not be written) and the section ends there. A page
// of the scanner the section cannot do without ends it with 3.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics/ReportFile.h"
#include "diagnostics/ScannerInfoReport.h"

class SectionWriter {
public:
    SectionWriter(ReportFile& file, int* result) : m_file(file), m_result(result) {}

    bool Put(const std::string& text) {
        if (m_file.Write(text)) return true;
        *m_result = REPORT_FILE_FAILED;
        return false;
    }

    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        std::va_list args;
        va_start(args, format);
        std::va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text;
        if (length > 0) {
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            text.assign(buffer.data(), static_cast<size_t>(length));
        }
        va_end(args);
        if (length < 0) {
            *m_result = REPORT_FILE_FAILED;
            return false;
        }
        return Put(text);
    }

    BOOL ReadFailed() {
        *m_result = REPORT_SCANNER_FAILED;
        return FALSE;
    }

private:
    ReportFile& m_file;
    int* m_result;
};
