#pragma once
// Large blocks the program fills once, such as page images: the system is
// asked to back them with its large pages, so that the first touch of a
// page image costs one fault per large page instead of one per small page.
#include <cstddef>

// Advises the large pages for the whole large pages that lie inside
// [data, data + size) when the system offers them on request; a hint only,
// the block's contents and lifetime are unchanged. Call it before the block
// is first written.
void AdviseLargePages(void* data, std::size_t size);
