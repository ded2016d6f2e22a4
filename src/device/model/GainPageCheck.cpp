/*
 * Recognises replies made up entirely of 0xFF; an empty one does not count, although all_of alone
 * would accept it.
 */
#include "device/model/GainPageCheck.h"

#include <algorithm>

bool GainPageGarbled(const BYTE* page, DWORD length) {
    return length > 0 && std::all_of(page, page + length, [](BYTE b) { return b == 0xFF; });
}
