#pragma once
// Formats numbers into a format text that comes from a language file. Such a
// text is data, never handed to printf: only "%d", "%i" and "%u" (with the
// flags "-", "0", "+", " " and a width) take the next number, "%%" gives "%",
// and anything else, including a conversion without a number left, stands
// as written.
#include <initializer_list>
#include <string>
#include <string_view>

std::string FormatNumbers(std::string_view format, std::initializer_list<long long> values);
