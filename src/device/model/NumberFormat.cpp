/*
 * Walks the format once from left to right, copying plain characters and giving each accepted
 * conversion the next value; values left over are ignored.
 */
#include "device/model/NumberFormat.h"

#include <cstdio>
#include <cstring>

std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values) {
    std::string out;
    const long long* next = values.begin();
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // A conversion: flags, width, then the conversion letter.
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-0+ ", format[j])) ++j;
        size_t widthStart = j;
        while (j < format.size() && j - widthStart < 2 && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < format.size() && std::strchr("diu", format[j]) && next != values.end()) {
            // The letter is replaced by "lld" to suit long long, so "%05d" with 42 runs as
            // "%05lld" and gives "00042".
            std::string conversion(format.substr(i, j - i));
            conversion += "lld";
            // The width has at most two digits, so 99 characters and the terminator fit.
            char buffer[128];
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), *next++);
            out += buffer;
            i = j + 1;
        } else {
            out += format[i++];
        }
    }
    return out;
}
