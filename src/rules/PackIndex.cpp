/*
 * Turns the manifest into the list of resources to store, and throws PackError at the first line
 * or file that breaks a rule. Each line goes through DerivePackItem and then the device, name, key
 * and file checks, so the earliest failing check decides the message. Two sets carry state from
 * line to line: the keys taken so far and the files already named. The second is read only after
 * the last line, to find files that no line names.
 */
#include "PackIndex.h"

#include "ManifestLines.h"
#include "PackLine.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace rules {

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsStorableName(const std::string& name)
{
    const auto isAlnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // An empty name needs its own test, since all_of is true for an empty range. "X12" passes,
    // "12" does not.
    return !name.empty() && std::all_of(name.begin(), name.end(), isAlnum) &&
           !std::all_of(name.begin(), name.end(), isDigit);
}

// The device a file name opens instead of a file, or empty. Windows reads the
// name before the first dot, less trailing spaces, in any case, as a device.
std::string ReservedDevice(const std::string& fileName)
{
    std::string base = Upper(fileName.substr(0, fileName.find('.')));
    // For a base of blanks alone, or an empty one, find_last_not_of gives npos; npos + 1 is 0, so
    // erase clears the string.
    base.erase(base.find_last_not_of(' ') + 1);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return base;
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
        base[3] <= '9')
        return base;
    return {};
}

}  // namespace

std::vector<PackResource> IndexPack(std::string_view manifest, const std::vector<std::string>& files)
{
    std::vector<PackResource> resources;
    std::set<std::string> storedNames;
    std::set<std::string> namedFiles;
    const std::vector<std::string> lines = SplitLines(manifest);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "manifest line " + std::to_string(i + 1) + " \"" + line + "\"";
        const PackItem item = DerivePackItem(line);
        if (item.kind == LineKind::Other)
            throw PackError(where + " is neither a sound (.mp3) nor a skin (.zip)");
        // The line goes in with its extension, which ReservedDevice cuts off: "con.mp3" is refused
        // as CON.
        const std::string device = ReservedDevice(line);
        if (!device.empty())
            throw PackError(where + " names the device " + device + ", which Windows opens instead of a file");
        const std::string stored = Upper(item.resourceKey);
        if (!IsStorableName(stored))
            throw PackError(where + " gives the name \"" + stored +
                            "\", which is not upper-case letters and digits");
        // The type is part of the key, so a sound and a skin may share a name. "a-b.mp3" and
        // "AB.mp3" clash, as both give MP3/AB; a repeated line is caught here too.
        if (!storedNames.insert(item.resourceType + "/" + stored).second)
            throw PackError(where + " gives the key " + stored + " of an earlier line");
        // The comparison is exact, letter case included.
        if (std::find(files.begin(), files.end(), line) == files.end())
            throw PackError(where + " names no file of the pack");
        namedFiles.insert(line);
        resources.push_back({item.resourceType, stored, line});
    }
    for (const std::string& file : files) {
        if (!namedFiles.contains(file))
            throw PackError("pack file \"" + file + "\" is named by no manifest line");
    }
    return resources;
}

}  // namespace rules
