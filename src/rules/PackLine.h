#pragma once

#include "LeadBytes.h"
#include "Paths.h"

#include <string>
#include <string_view>

namespace rules {

enum class LineKind { Sound, Skin, Other };

// What one manifest line asks the install run to do.
struct PackItem {
    LineKind kind = LineKind::Other;
    std::string resourceType;  // "MP3" or "ZIP"; empty for other lines
    std::string resourceKey;   // keeps the letter case of the line
};

// Where the item of a line goes: the folder of its kind, one backslash and the
// whole line, unchanged.
template <class String>
String TargetPath(const String& folder, const String& line)
{
    return JoinPath(folder, line);
}

// The text from the line's last dot to its end, or empty when a backslash or
// colon comes after that dot, or there is no dot. A forward slash is no
// separator here.
std::string_view Extension(std::string_view line, LeadByteTest isLeadByte = NoLeadBytes);

// The kind follows from the extension alone, compared exactly (case matters).
LineKind KindOfExtension(std::string_view extension);

// The resource name of the line's item: for a sound the base name without
// hyphens; for a skin "X" and the base name without braces and hyphens.
std::string ResourceKey(LineKind kind, std::string_view baseName,
                        LeadByteTest isLeadByte = NoLeadBytes);

PackItem DerivePackItem(std::string_view line, LeadByteTest isLeadByte = NoLeadBytes);

// Removes every byte equal to `c`, except where it is the second byte of a
// double-byte character.
std::string RemoveAll(std::string_view text, char c, LeadByteTest isLeadByte = NoLeadBytes);

}  // namespace rules
