#pragma once

#include <string>
#include <string_view>

namespace rules {

std::string ResourceNotFoundText(std::string_view resourceName);

// `fullPath` is the target as the system expands it; `systemText` the system's
// words for the error code, already trimmed.
std::string FileCreateErrorText(std::string_view fullPath, std::string_view systemText);

inline constexpr std::string_view kStreamWriteErrorText = "Stream write error";
inline constexpr std::string_view kNoAppDataFolderText = "Cannot find the application data folder";
// The program's own file fails its checksum.
inline constexpr std::string_view kDamagedInstallerText = "This installer is damaged. Please download it again.";
// The program's own file cannot be opened or read: not known to be damaged.
std::string UnreadableInstallerText(std::string_view path, std::string_view systemText);

// Cuts blanks, control characters and dots from the end of a system message.
std::string_view TrimSystemText(std::string_view text);

// The error box adds a full stop when the UTF-8 text's last character sorts
// after "." in byte order; a text ending in a multi-byte character always gets
// one, as all its bytes are 0x80 or above.
std::string WithFullStop(std::string_view text);

}  // namespace rules
