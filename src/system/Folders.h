#pragma once

#include <string>
#include <string_view>

// The path of one of the shell's special folders (CSIDL_APPDATA,
// CSIDL_PROGRAM_FILES, ...) as this process sees it; empty when the shell
// cannot give it.
std::wstring SpecialFolderPath(int folder);

// Makes a folder, or finds it there already, and logs which; when it is
// neither, nothing is logged and the system's error code is given back
// (0 otherwise).
unsigned long MakeFolder(const std::wstring& folder);

// Deletes a file, or a folder if it is empty, and logs what came of it as
// "<what> deleted: <path>", "<what> already absent: <path>" or, for a folder
// that holds other things, "<what> kept, not empty: <path>": each is no
// error, and 0 is given back. Anything else is not logged: the system's
// error code is given back, for the caller to say or raise.
enum class ItemKind { File, Folder };
unsigned long DeleteAndLog(const std::wstring& item, ItemKind kind, std::string_view what);
