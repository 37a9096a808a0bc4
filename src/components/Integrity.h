#pragma once

#include "Handles.h"

#include <string>
#include <string_view>
#include <vector>

// A program file read in chunks, not through a mapping: a read error on a
// damaged disk or a lost share is then an ESystemError with its reason
// (worded as the installer's own file), not a fault inside a view. Others
// may read the file meanwhile; nobody may change it while it is open.
class TProgramFileReader {
public:
    explicit TProgramFileReader(const std::wstring& path);
    // The next chunk, empty at the end; valid until the next call.
    std::string_view Next();

private:
    std::wstring path_;
    UniqueFile file_;
    std::vector<char> buffer_;
};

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
