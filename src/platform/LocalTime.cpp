#include "platform/LocalTime.h"

std::tm LocalTimeOf(std::time_t time) {
    // The reentrant conversion does not look at TZ again by itself.
    ::tzset();
    std::tm local{};
    if (!::localtime_r(&time, &local)) local = std::tm{};
    return local;
}
