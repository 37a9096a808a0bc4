/*
 * Derives the kind, type and key of a manifest line's item. DerivePackItem finds the extension
 * first, because the kind hangs on it alone, then cuts it off and hands the rest to ResourceKey,
 * which strips characters through RemoveAll. Extension and RemoveAll both get their marks from
 * TrailBytes and pass over second halves of double-byte characters. The view Extension returns
 * points into the caller's text, which must outlive it.
 */
#include "PackLine.h"

#include <vector>

namespace rules {

namespace {

// Marks the bytes that are the second half of a double-byte character; such a
// byte never counts as a separator or as a character to remove.
std::vector<bool> TrailBytes(std::string_view text, LeadByteTest isLeadByte)
{
    std::vector<bool> trail(text.size(), false);
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte at the very end has no second half and marks nothing. Stepping over the
        // marked byte keeps it from being tested as a lead byte itself.
        if (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
            trail[++i] = true;
    }
    return trail;
}

}  // namespace

std::string_view Extension(std::string_view line, LeadByteTest isLeadByte)
{
    const std::vector<bool> trail = TrailBytes(line, isLeadByte);
    for (size_t i = line.size(); i-- > 0;) {
        if (trail[i])
            continue;
        const char c = line[i];
        if (c == '.')
            return line.substr(i);
        if (c == '\\' || c == ':')
            break;
    }
    return {};
}

LineKind KindOfExtension(std::string_view extension)
{
    if (extension == ".mp3")
        return LineKind::Sound;
    if (extension == ".zip")
        return LineKind::Skin;
    return LineKind::Other;
}

std::string RemoveAll(std::string_view text, char c, LeadByteTest isLeadByte)
{
    const std::vector<bool> trail = TrailBytes(text, isLeadByte);
    std::string kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != c || trail[i])
            kept += text[i];
    }
    return kept;
}

// With the base name "{1A-2B}" a skin gets "X1A2B"; a sound named "1A-2B" gets "1A2B".
std::string ResourceKey(LineKind kind, std::string_view baseName, LeadByteTest isLeadByte)
{
    switch (kind) {
    case LineKind::Sound:
        return RemoveAll(baseName, '-', isLeadByte);
    case LineKind::Skin: {
        // Each pass works out its trail bytes afresh, as removals shift the positions.
        const std::string withoutOpen = RemoveAll(baseName, '{', isLeadByte);
        const std::string withoutBraces = RemoveAll(withoutOpen, '}', isLeadByte);
        std::string key = "X";
        key += RemoveAll(withoutBraces, '-', isLeadByte);
        return key;
    }
    case LineKind::Other:
        break;
    }
    return {};
}

PackItem DerivePackItem(std::string_view line, LeadByteTest isLeadByte)
{
    const std::string_view extension = Extension(line, isLeadByte);
    PackItem item;
    item.kind = KindOfExtension(extension);
    if (item.kind == LineKind::Other)
        return item;
    // The extension is a suffix of the line, so the sizes subtract without wrapping; ".mp3" alone
    // leaves an empty base name.
    const std::string_view baseName = line.substr(0, line.size() - extension.size());
    const bool sound = item.kind == LineKind::Sound;
    item.resourceType = sound ? "MP3" : "ZIP";
    item.resourceKey = ResourceKey(item.kind, baseName, isLeadByte);
    return item;
}

}  // namespace rules
