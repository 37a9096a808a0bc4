#include "BitmapFile.h"

#include "LittleEndian.h"

#include <cstdint>

namespace rules {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

}  // namespace

std::string BitmapFileFault(std::string_view bytes)
{
    if (bytes.size() < kFileHeader + kInfoHeader || bytes.substr(0, 2) != "BM")
        return "not a bitmap file";
    const uint64_t pixelsAt = LittleEndian32(bytes, 10);
    const uint32_t headerSize = LittleEndian32(bytes, 14);
    if (headerSize < kInfoHeader || kFileHeader + headerSize > bytes.size())
        return "the bitmap's header does not fit";
    const auto width = static_cast<int32_t>(LittleEndian32(bytes, 18));
    const auto height = static_cast<int32_t>(LittleEndian32(bytes, 22));
    const uint16_t planes = LittleEndian16(bytes, 26);
    const uint16_t bitCount = LittleEndian16(bytes, 28);
    const uint32_t compression = LittleEndian32(bytes, 30);
    const uint32_t coloursUsed = LittleEndian32(bytes, 46);
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
        return "the bitmap's size is not valid";
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return "the bitmap's colour depth is not valid";
    const bool masks = compression == kBitFields && (bitCount == 16 || bitCount == 32);
    if (compression != kRgb && !masks)
        return "the bitmap is compressed";
    // Palette entries: those in use, at most all the depth allows.
    const uint64_t paletteMax = bitCount <= 8 ? uint64_t{1} << bitCount : 0;
    const uint64_t palette = coloursUsed != 0 ? coloursUsed : paletteMax;
    if (bitCount <= 8 && palette > paletteMax)
        return "the bitmap's colour table is too long";
    const uint64_t tableEnd =
        kFileHeader + headerSize + (masks && headerSize == kInfoHeader ? 12 : 0) + palette * 4;
    if (tableEnd > bytes.size() || pixelsAt < tableEnd)
        return "the bitmap's colour table does not fit";
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    if (pixelsAt > bytes.size() || rows * stride > bytes.size() - pixelsAt)
        return "the bitmap's pixels do not fit";
    return {};
}

}  // namespace rules
