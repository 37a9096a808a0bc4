/*
 * Feeds bitmap files built in memory to the fault check and compares its message with the expected
 * one. Bitmap() makes a consistent file, and most cases then damage one header field through Put32
 * or Put16, or cut bytes off, so that a single rule is put to the test. The remaining cases must
 * come back with an empty message.
 */
#include "../../src/rules/BitmapFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

void Put32(std::string& bytes, size_t at, uint32_t value)
{
    // Low byte first, as the format stores numbers: 4000 (0x0FA0) becomes A0 0F 00 00. The four
    // bytes must already exist, as nothing here grows the string.
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void Put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// A whole bitmap file: 14-byte file header, 40-byte info header, `palette`
// colour entries and width x height pixels of `bits` each, rows padded to
// four bytes.
std::string Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t palette = 0)
{
    // Rounds a row up to whole 32-bit units: 142 pixels of 24 bits are 3408 bits, giving 107 units
    // or 428 bytes, two of them padding.
    const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    const uint32_t pixelsAt = 54 + palette * 4;
    // A negative height marks top-down rows; the header keeps the sign, while the size needs the
    // count.
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    // The zero fill also sets the fields not written below, such as the compression at 30, where 0
    // means uncompressed.
    std::string bytes(pixelsAt + stride * rows, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    Put32(bytes, 10, pixelsAt);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<uint32_t>(width));
    Put32(bytes, 22, static_cast<uint32_t>(height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, bits);
    // Zero colours used stands for the full table of the bit depth, so the 1-bit case still
    // carries two entries.
    Put32(bytes, 46, palette);
    return bytes;
}

struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* fault;  // empty: drawable
};

class BitmapFileTest : public testing::TestWithParam<Case> {};

TEST_P(BitmapFileTest, SaysWhatIsWrongOrNothing)
{
    EXPECT_EQ(rules::BitmapFileFault(GetParam().bytes()), GetParam().fault) << GetParam().what;
}

// Some cases sit right at a limit: 53 bytes is one short of both headers, and 17 colours one over
// what 4 bits can index. In the last case 0x7FFFFFFF rows of 4 bytes wrap to 0xFFFFFFFC in 32
// bits, and adding the pixel offset 54 wraps again to 50, which would seem to fit the 58-byte
// file.
INSTANTIATE_TEST_SUITE_P(Bitmaps, BitmapFileTest, testing::Values(
    Case{"24 bits, rows padded", [] { return Bitmap(142, 111, 24); }, ""},
    Case{"top-down rows", [] { return Bitmap(3, -2, 24); }, ""},
    Case{"8 bits with a colour table in use", [] { return Bitmap(5, 5, 8, 16); }, ""},
    Case{"1 bit, the whole table by default", [] { auto b = Bitmap(9, 1, 1, 2); Put32(b, 46, 0); return b; }, ""},
    Case{"too short for the headers", [] { return Bitmap(1, 1, 24).substr(0, 53); }, "not a bitmap file"},
    Case{"no BM mark", [] { auto b = Bitmap(1, 1, 24); b[0] = 'X'; return b; }, "not a bitmap file"},
    Case{"header size past the end", [] { auto b = Bitmap(1, 1, 24); Put32(b, 14, 4000); return b; },
         "the bitmap's header does not fit"},
    Case{"header size below the info header", [] { auto b = Bitmap(1, 1, 24); Put32(b, 14, 12); return b; },
         "the bitmap's header does not fit"},
    Case{"zero height", [] { auto b = Bitmap(2, 2, 24); Put32(b, 22, 0); return b; }, "the bitmap's size is not valid"},
    Case{"negative width", [] { auto b = Bitmap(2, 2, 24); Put32(b, 18, static_cast<uint32_t>(-2)); return b; },
         "the bitmap's size is not valid"},
    Case{"two planes", [] { auto b = Bitmap(2, 2, 24); Put16(b, 26, 2); return b; }, "the bitmap's size is not valid"},
    Case{"7 bits a pixel", [] { auto b = Bitmap(2, 2, 24); Put16(b, 28, 7); return b; },
         "the bitmap's colour depth is not valid"},
    Case{"run-length compressed", [] { auto b = Bitmap(2, 2, 8, 256); Put32(b, 30, 1); return b; },
         "the bitmap is compressed"},
    Case{"more colours than 4 bits allow", [] { auto b = Bitmap(2, 2, 4, 16); Put32(b, 46, 17); return b; },
         "the bitmap's colour table is too long"},
    Case{"colour table over the pixels", [] { auto b = Bitmap(2, 2, 8, 4); Put32(b, 46, 200); return b; },
         "the bitmap's colour table does not fit"},
    Case{"last row cut short", [] { auto b = Bitmap(142, 111, 24); b.pop_back(); return b; },
         "the bitmap's pixels do not fit"},
    Case{"pixels said to start past the end", [] { auto b = Bitmap(1, 1, 24); Put32(b, 10, 1u << 30); return b; },
         "the bitmap's pixels do not fit"},
    Case{"height so large the rows overflow 32 bits", [] { auto b = Bitmap(1, 1, 32); Put32(b, 22, 0x7FFFFFFF); return b; },
         "the bitmap's pixels do not fit"}));

}  // namespace
