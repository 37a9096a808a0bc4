#pragma once

#include <string>

// The path of one of the shell's special folders (CSIDL_APPDATA,
// CSIDL_PROGRAM_FILES, ...) as this process sees it; empty when the shell
// cannot give it.
std::wstring SpecialFolderPath(int folder);

// Makes a folder, or finds it there already, and logs which; when it is
// neither, nothing is logged and the system's error code is given back
// (0 otherwise).
unsigned long MakeFolder(const std::wstring& folder);
