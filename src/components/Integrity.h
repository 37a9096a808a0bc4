#pragma once

#include <string>

// Whether the PE file at `path` holds the checksum its header states: false
// when it does not, as for a download cut short or changed on its way. A
// file that cannot be opened or read is not known to be damaged: that is an
// ESystemError with the system's reason (an access list that lets the file
// run but not be read, say).
bool FileIsIntact(const std::wstring& path);

// The program's own executable, checked at start-up before anything is made.
bool OwnFileIsIntact();

// The path of the program's own executable; an ESystemError when the system
// cannot give it.
std::wstring OwnFilePath();
