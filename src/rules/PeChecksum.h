#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rules {

// The PE image checksum: the file's little-endian 16-bit words added with
// their carries folded back in (an odd last byte counts as a word of its
// own), the 4 bytes of the CheckSum field counting as zero, plus the file's
// length. It is what the linker writes into the header.
//
// Fed in pieces of any size, so that a file can be read a chunk at a time.
class PeChecksum {
public:
    explicit PeChecksum(std::uint64_t checksumFieldOffset) : field_(checksumFieldOffset) {}
    // The file's next bytes.
    void Add(std::string_view bytes);
    std::uint32_t Value() const;

private:
    std::uint64_t field_;
    std::uint64_t length_ = 0;
    std::uint32_t sum_ = 0;
    // The low byte of a word whose high byte is in the next piece.
    std::uint32_t lowByte_ = 0;
};

// The checksum of a whole file held in memory.
std::uint32_t PeChecksumOf(std::string_view file, std::uint64_t checksumFieldOffset);

// Where the optional header's CheckSum field sits (the same place in PE32
// and PE32+), read from the file's first bytes; none when they are not a PE
// file's headers up to and including the field.
std::optional<std::size_t> PeChecksumFieldOffset(std::string_view head);

// The CheckSum field's value as stored, read at `checksumFieldOffset`.
std::uint32_t StoredPeChecksum(std::string_view head, std::size_t checksumFieldOffset);

// A PE file whose stored checksum is the one its bytes give.
bool PeChecksumMatches(std::string_view file);

}  // namespace rules
