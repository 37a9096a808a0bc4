/*
 * Sums a file piece by piece, and finds, reads and compares the checksum it stores.
 * PeChecksumMatches calls PeChecksumFieldOffset first, whose bounds checks StoredPeChecksum relies
 * on. Add carries the byte count and a pending low byte between calls, so pieces may split a word.
 */
#include "PeChecksum.h"

#include "LittleEndian.h"

namespace rules {

namespace {

constexpr std::size_t kNewHeaderPointer = 0x3C;  // e_lfanew in the DOS header
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kChecksumInOptionalHeader = 64;

}  // namespace

void PeChecksum::Add(std::string_view bytes)
{
    // length_ is the offset of the current byte. Before the field, length_ - field_ wraps to a
    // huge number, so one comparison covers both ends of the field.
    for (const char byte : bytes) {
        // Bytes of the field count as zero wherever it lies, aligned or not.
        const std::uint32_t value = length_ - field_ < 4 ? 0 : static_cast<unsigned char>(byte);
        if (length_ % 2 == 0) {
            lowByte_ = value;
        } else {
            sum_ += lowByte_ | value << 8;
            // One fold is enough: two 16-bit values add up to at most 0x1FFFE, which folds to
            // 0xFFFF. For example, 0xFFFF + 2 = 0x10001 folds to 2.
            sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
        }
        ++length_;
    }
}

std::uint32_t PeChecksum::Value() const
{
    // Works on a copy, so Add can go on after a call to Value.
    std::uint32_t sum = sum_;
    if (length_ % 2 != 0) {
        sum += lowByte_;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // The length is added modulo 2^32: the field has 32 bits.
    return sum + static_cast<std::uint32_t>(length_);
}

std::uint32_t PeChecksumOf(std::string_view file, std::uint64_t checksumFieldOffset)
{
    PeChecksum checksum(checksumFieldOffset);
    checksum.Add(file);
    return checksum.Value();
}

std::optional<std::size_t> PeChecksumFieldOffset(std::string_view head)
{
    if (head.size() < kNewHeaderPointer + 4 || head.substr(0, 2) != "MZ")
        return std::nullopt;
    const std::size_t peHeader = LittleEndian32(head, kNewHeaderPointer);
    const std::size_t fieldInHeader = 4 + kFileHeaderSize + kChecksumInOptionalHeader;
    // The first test keeps the subtraction in the second from wrapping. The field starts 4 + 20 +
    // 64 = 88 bytes into the PE header, so 92 bytes must be there.
    if (peHeader > head.size() || head.size() - peHeader < fieldInHeader + 4 ||
        head.substr(peHeader, 4) != std::string_view("PE\0\0", 4))
        return std::nullopt;
    return peHeader + fieldInHeader;
}

std::uint32_t StoredPeChecksum(std::string_view head, std::size_t checksumFieldOffset)
{
    return LittleEndian32(head, checksumFieldOffset);
}

bool PeChecksumMatches(std::string_view file)
{
    const std::optional<std::size_t> field = PeChecksumFieldOffset(file);
    return field && StoredPeChecksum(file, *field) == PeChecksumOf(file, *field);
}

}  // namespace rules
