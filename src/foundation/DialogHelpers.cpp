#include "foundation/DialogHelpers.h"

#include <ctime>

BOOL IsNumberInRange(const std::string& text, int lower, int upper) {
    for (char c : text)
        if (c < '0' || c > '9') return FALSE;
    if (text.empty()) return TRUE;
    long long value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > 0xFFFFFFFFLL) return FALSE;  // beyond every bound
    }
    return (value >= lower && value <= upper) ? TRUE : FALSE;
}

BOOL WriteDateSection(FILE* stream) {
    if (!stream) return FALSE;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[128] = "";
    if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%c", &local);
    return std::fprintf(stream, "<< Date >>\n%s\n\n", date) >= 0 && !std::ferror(stream) ? TRUE : FALSE;
}
