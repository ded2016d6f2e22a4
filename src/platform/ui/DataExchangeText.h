#pragma once
// Text helpers shared by the data exchanges (the framework's and the
// translated ones): what an edit gives the scan, and how numbers are read
// from and written into it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Utf8Cut.h"
#include "platform/ui/Wnd.h"

namespace ddx {

// The control's window text, at most maxChars bytes of it (all when
// maxChars is negative), cut before a multi-byte character rather than
// inside it.
inline std::string ControlText(HWND hWnd, int maxChars) {
    std::string text;
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd) return text;
    wnd->GetWindowText(text);
    if (maxChars >= 0) text.resize(Utf8CutLength(text.data(), text.size(), static_cast<size_t>(maxChars)));
    return text;
}

// Scans an integer as "%d" / "%u" would: leading white space, a sign, digits
// up to the first other character. Unlike the C scan it refuses a value
// outside the type's range, and for unsigned types any minus sign, instead
// of wrapping it into a valid-looking number.
template <class T>
bool ScanInteger(const std::string& text, T& out) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if constexpr (std::is_unsigned_v<T>) {
        if (*p == '-') return false;
        if (*p == '+') ++p;
        if (*p < '0' || *p > '9') return false;
        errno = 0;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(p, &end, 10);
        if (errno == ERANGE || v > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(v);
    } else {
        const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
        if (*digits < '0' || *digits > '9') return false;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(p, &end, 10);
        if (errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(v);
    }
    return true;
}

// Whether `format` is a lone integer conversion ("%hd", "%d", "%u", "%ld",
// "%lu", "%I64d", "%I64u" or "%lld", "%llu") whose argument type is T, so
// that scanning a T for it and printing a T with it are sound.
template <class T>
bool IntegerFormatFits(std::string_view format) {
    if (format.size() < 2 || format.front() != '%') return false;
    const char conversion = format.back();
    if (conversion != 'd' && conversion != 'u') return false;
    if ((conversion == 'd') != std::is_signed_v<T>) return false;
    const std::string_view length = format.substr(1, format.size() - 2);
    using S = std::make_signed_t<T>;
    if (length.empty()) return std::is_same_v<S, int>;
    if (length == "h") return std::is_same_v<S, short>;
    if (length == "l") return std::is_same_v<S, long>;
    if (length == "ll" || length == "I64") return std::is_same_v<S, long long>;
    return false;
}

// The value printed with an integer format that fits T (IntegerFormatFits),
// at most 63 characters; "%I64" is the platform's "%ll".
template <class T>
std::string FormatInteger(std::string_view format, T value) {
    std::string conversion(format);
    if (const size_t at = conversion.find("I64"); at != std::string::npos) conversion.replace(at, 3, "ll");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    return buffer;
}

template <class T>
std::string FormatInteger(T value) {
    char buffer[32];
    if constexpr (std::is_unsigned_v<T>)
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    return buffer;
}

// "%.*g" with the precision (FLT_DIG for a float, DBL_DIG for a double).
inline std::string FormatReal(double value, int precision) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    return buffer;
}

}  // namespace ddx
