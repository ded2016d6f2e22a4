#pragma once
// The local time of the machine, as the time zone (TZ, else the system's
// setting) gives it.
#include <ctime>

// The broken-down local time of `time`; the time zone is looked up anew on
// each call, so a changed TZ takes effect. All zero when the time cannot be
// converted.
std::tm LocalTimeOf(std::time_t time);
