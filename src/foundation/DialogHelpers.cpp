/*
 * Checks decimal text against bounds and writes a date section to a stream. The stream-only
 * overload takes the current local time and hands it to the other, which formats it with
 * LongDateText.
 */
#include "foundation/DialogHelpers.h"

#include <ctime>

#include "platform/LocalTime.h"

// Empty text passes whatever the bounds are; a sign or space gives FALSE, so "-5" fails even with
// a negative lower bound.
BOOL IsNumberInRange(const std::string& text, int lower, int upper) {
    for (char c : text)
        if (c < '0' || c > '9') return FALSE;
    if (text.empty()) return TRUE;
    long long value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        // Leaving here keeps a long run of digits from overflowing value.
        if (value > 0xFFFFFFFFLL) return FALSE;  // beyond every bound
    }
    return (value >= lower && value <= upper) ? TRUE : FALSE;
}

namespace {

// Names out of the range of a broken-down time give an empty text.
const char* Name(const char* const* names, int count, int index) { return index >= 0 && index < count ? names[index] : ""; }

}  // namespace

std::string LongDateText(const std::tm& time) {
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    char text[96];
    // tm_year counts from 1900, so 124 prints as 2024.
    std::snprintf(text, sizeof text, "%s, %s %d, %d, %02d:%02d:%02d", Name(kDays, 7, time.tm_wday),
                  Name(kMonths, 12, time.tm_mon), time.tm_mday, time.tm_year + 1900, time.tm_hour, time.tm_min,
                  time.tm_sec);
    return text;
}

BOOL WriteDateSection(FILE* stream, const std::tm& time) {
    if (!stream) return FALSE;
    // The stream's error flag is sticky, so an earlier failed write also gives FALSE.
    return std::fprintf(stream, "<< Date >>\n%s\n\n", LongDateText(time).c_str()) >= 0 && !std::ferror(stream)
               ? TRUE
               : FALSE;
}

BOOL WriteDateSection(FILE* stream) {
    if (!stream) return FALSE;
    return WriteDateSection(stream, LocalTimeOf(std::time(nullptr)));
}
