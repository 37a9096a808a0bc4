/*
 * Checks the checksum of a PE file: the sum itself, the place of its field, reading the stored
 * value and comparing the two. PeChecksumOf sums a whole string, while PeChecksum takes pieces
 * through Add and gives the result from Value, and both must agree on each row. The later tests
 * build a small header with MinimalPe and store a sum in it with WithChecksumSet, which works
 * because the sum leaves out the bytes of its own field.
 */
#include "../../src/rules/PeChecksum.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

// Each case is named for what it shows.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& tested)
{
    // Serves each case struct here that has a name member; the names must be unique within a
    // suite, as gtest requires.
    return tested.param.name;
}

struct ChecksumCase {
    const char* name;
    std::string bytes;
    std::size_t fieldOffset;
    std::uint32_t checksum;
};

class PeChecksumTest : public testing::TestWithParam<ChecksumCase> {};

TEST_P(PeChecksumTest, SumsWordsWithCarriesFoldedPlusTheLength)
{
    EXPECT_EQ(rules::PeChecksumOf(GetParam().bytes, GetParam().fieldOffset), GetParam().checksum);
}

// A file read a chunk at a time: chunks may end inside a word or the field.
TEST_P(PeChecksumTest, GivesTheSameSumFedInPieces)
{
    const std::string_view bytes = GetParam().bytes;
    // The split runs from 0 to the full size, so an empty piece comes once first and once last and
    // must not change the sum.
    for (std::size_t split = 0; split <= bytes.size(); ++split) {
        rules::PeChecksum checksum(GetParam().fieldOffset);
        checksum.Add(bytes.substr(0, split));
        checksum.Add(bytes.substr(split));
        EXPECT_EQ(checksum.Value(), GetParam().checksum) << "split at " << split;
    }
    // Fed this way, each word and the four bytes of the field arrive in separate calls, so the
    // object has to remember its position.
    rules::PeChecksum byteByByte(GetParam().fieldOffset);
    for (const char byte : bytes)
        byteByByte.Add(std::string_view(&byte, 1));
    EXPECT_EQ(byteByByte.Value(), GetParam().checksum);
}

// An offset of 100 lies past the data, so nothing is skipped. In CarryIsFoldedBackIn 0xFFFF +
// 0x0002 is 0x10001, whose carry goes back into the low half and gives 0x0002; the length 4 is
// added after that and not folded. The skip counts bytes, not words: OnlyFourBytesAreSkipped
// leaves out bytes 1 to 4, so byte 5 still adds 0xDD00 as the high half of its word.
INSTANTIATE_TEST_SUITE_P(Files, PeChecksumTest, testing::Values(
    ChecksumCase{"Empty", ""s, 0, 0},
    ChecksumCase{"OneWord", "\x01\x00"s, 100, 0x0001 + 2},
    ChecksumCase{"WordsAreLittleEndian", "\x34\x12"s, 100, 0x1234 + 2},
    ChecksumCase{"OddLastByteIsALowByte", "\x01\x02\x03"s, 100, 0x0201 + 0x0003 + 3},
    ChecksumCase{"CarryIsFoldedBackIn", "\xFF\xFF\x02\x00"s, 100, 0x0002 + 4},
    ChecksumCase{"CarriesStayFolded", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s, 100, 0xFFFF + 8},
    ChecksumCase{"FieldIsSkipped", "\x01\x00\xAA\xBB\xCC\xDD\x02\x00"s, 2, 0x0003 + 8},
    ChecksumCase{"OtherFieldValueSameSum", "\x01\x00\x11\x22\x33\x44\x02\x00"s, 2, 0x0003 + 8},
    ChecksumCase{"OnlyFourBytesAreSkipped", "\x01\x00\xAA\xBB\xCC\xDD\x02\x00"s, 1, 0x0001 + 0xDD00 + 0x0002 + 8},
    ChecksumCase{"FieldAtOddOffset", "\x01\xAA\xBB\xCC\xDD\x02"s, 1, 0x0001 + 0x0200 + 6},
    ChecksumCase{"FieldPastTheEnd", "\x05\x00\xAA"s, 2, 0x0005 + 3},
    ChecksumCase{"LengthCountsTheBytesSkipped", "\x00\x00\x00\x00"s, 0, 4}),
    CaseName<ChecksumCase>);

namespace {

constexpr std::size_t kPeHeader = 0x40;
// Past the 4-byte signature and the 20-byte file header, CheckSum lies 64 bytes into the optional
// header: 64 + 4 + 20 + 64 = 152.
constexpr std::size_t kField = kPeHeader + 4 + 20 + 64;

// A DOS header pointing at a PE signature, then the file and optional
// headers up to and including the CheckSum field.
std::string MinimalPe()
{
    // The field is the last thing in the file, 156 bytes in all, so cutting a single byte already
    // damages it.
    std::string file(kField + 4, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // The offset is a 32-bit little-endian number; its three upper bytes are already zero.
    file[0x3C] = static_cast<char>(kPeHeader);
    file.replace(kPeHeader, 4, "PE\0\0"s);
    return file;
}

// Puts the low byte first on any host: 0x12345678 is stored as 78 56 34 12. All four positions
// must already exist, since indexing does not lengthen a string.
void PutDword(std::string& file, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<char>(value >> (8 * i));
}

// The sum includes the file's length, so anything to be appended has to be there before this call.
std::string WithChecksumSet(std::string file)
{
    PutDword(file, kField, rules::PeChecksumOf(file, kField));
    return file;
}

}  // namespace

struct FieldCase {
    const char* name;
    std::string bytes;
    std::optional<std::size_t> offset;
};

class PeChecksumFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(PeChecksumFieldTest, IsFoundOnlyInAWholePeHeader)
{
    EXPECT_EQ(rules::PeChecksumFieldOffset(GetParam().bytes), GetParam().offset);
}

// DosHeaderCutShort has 62 bytes and ends before the offset is complete. In PeHeaderNearTheTop,
// 0xFFFFFFF0 plus the 0x58 bytes to the field would wrap in 32 bits to 0x48, which lies inside the
// file, so the range check must not wrap.
INSTANTIATE_TEST_SUITE_P(Files, PeChecksumFieldTest, testing::Values(
    FieldCase{"MinimalPe", MinimalPe(), kField},
    FieldCase{"WithMoreAfter", MinimalPe() + "rest of the file", kField},
    FieldCase{"NoDosSignature", [] { auto f = MinimalPe(); f[0] = 'X'; return f; }(), std::nullopt},
    FieldCase{"NoPeSignature", [] { auto f = MinimalPe(); f[kPeHeader + 1] = 'X'; return f; }(), std::nullopt},
    FieldCase{"FieldCutShort", MinimalPe().substr(0, kField + 3), std::nullopt},
    FieldCase{"DosHeaderCutShort", "MZ"s + std::string(0x3C, '\0'), std::nullopt},
    FieldCase{"PeHeaderPastTheEnd", [] { auto f = MinimalPe(); PutDword(f, 0x3C, 0x1000); return f; }(), std::nullopt},
    FieldCase{"PeHeaderNearTheTop", [] { auto f = MinimalPe(); PutDword(f, 0x3C, 0xFFFFFFF0); return f; }(), std::nullopt}),
    CaseName<FieldCase>);

struct MatchCase {
    const char* name;
    std::string bytes;
    bool matches;
};

class PeChecksumMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(PeChecksumMatchTest, HoldsOnlyForTheStoredSum)
{
    EXPECT_EQ(rules::PeChecksumMatches(GetParam().bytes), GetParam().matches);
}

// Byte 4 lies well before the field, so the header is covered by the sum as much as the payload. A
// stored zero gets no special treatment and simply does not match.
INSTANTIATE_TEST_SUITE_P(Files, PeChecksumMatchTest, testing::Values(
    MatchCase{"StoredSum", WithChecksumSet(MinimalPe() + "payload bytes"), true},
    MatchCase{"StoredSumOddLength", WithChecksumSet(MinimalPe() + "payload"), true},
    MatchCase{"ByteFlippedAfter", [] { auto f = WithChecksumSet(MinimalPe() + "payload bytes"); f.back() ^= 1; return f; }(), false},
    MatchCase{"ByteFlippedInHeader", [] { auto f = WithChecksumSet(MinimalPe() + "payload bytes"); f[4] ^= 0x80; return f; }(), false},
    MatchCase{"StoredZero", MinimalPe() + "payload bytes", false},
    MatchCase{"ByteAppended", WithChecksumSet(MinimalPe() + "payload bytes") + "x", false},
    MatchCase{"NotAPeFile", "plain text, no headers at all, long enough to hold them maybe"s, false}),
    CaseName<MatchCase>);

TEST(PeChecksumStoredTest, ReadsTheFieldLittleEndian)
{
    std::string file = MinimalPe();
    PutDword(file, kField, 0x12345678);
    EXPECT_EQ(rules::StoredPeChecksum(file, kField), 0x12345678u);
}
