#pragma once

#include <string>
#include <string_view>

// What the install and the program at large say when they stop on an
// error: in the standard error box and in the log.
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
// The file /LOG= names cannot be opened for adding.
std::string LogFileOpenErrorText(std::string_view path, std::string_view systemText);
// A DLL or a function the program loads from the system folder.
std::string SystemLibraryErrorText(std::string_view library, std::string_view systemText);
std::string MissingProcedureErrorText(std::string_view procedure, std::string_view systemText);
// An error nothing caught: the program stops.
inline constexpr std::string_view kUnexpectedErrorText = "The installer met an unexpected error and has stopped.";

// Cuts blanks, control characters and dots from the end of a system message.
std::string_view TrimSystemText(std::string_view text);

// The error box adds a full stop when the UTF-8 text's last character sorts
// after "." in byte order; a text ending in a multi-byte character always gets
// one, as all its bytes are 0x80 or above.
std::string WithFullStop(std::string_view text);

}  // namespace rules
