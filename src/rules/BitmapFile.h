#pragma once

#include <string>
#include <string_view>

namespace rules {

// Checks that a bitmap file (.bmp: file header, BITMAPINFOHEADER or larger,
// colour table, rows of pixels) holds everything that drawing it reads:
// header sizes, colour table and rows x stride all inside the bytes given.
// Returns what is wrong, or an empty text for a bitmap that can be drawn.
std::string BitmapFileFault(std::string_view bytes);

}  // namespace rules
