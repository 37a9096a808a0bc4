#pragma once

#include "Handles.h"

#include <string>
#include <string_view>
#include <vector>

// A program file held open for reading, with no write or delete sharing:
// while it is held nobody can change, rename, replace or delete it, so what
// is checked is what is copied. Reads go through the handle in chunks, not
// through a mapping: a read error on a damaged disk or a lost share is then
// an ESystemError with its reason (worded as the installer's own file), not
// a fault inside a view.
class TProgramFile {
public:
    explicit TProgramFile(const std::wstring& path);

    // Whether the file holds the PE checksum its header states: false when
    // it does not, as for a download cut short or changed on its way. A file
    // that cannot be opened or read is not known to be damaged: that is an
    // ESystemError with the system's reason (an access list that lets the
    // file run but not be read, say).
    bool IsIntact() const;
    // Whether `path` names this very file (the same volume and file id),
    // not a copy of it; false when there is nothing there.
    bool IsFile(const std::wstring& path) const;
    // Whether the file at `path` holds the same bytes. An ESystemError when
    // it is there but cannot be read.
    bool SameBytesAs(const std::wstring& path) const;

    const std::wstring& Path() const { return path_; }
    HANDLE Handle() const { return file_.get(); }
    // Lets the file go before the run ends: for a removal that moves the
    // running copy aside.
    void Release() { file_.reset(); }

private:
    std::wstring path_;
    UniqueFile file_;
};

// Reads an open file from its start, in chunks.
class TChunkReader {
public:
    // `path` names the file in errors.
    TChunkReader(HANDLE file, const std::wstring& path);
    // The next chunk, empty at the end; valid until the next call.
    std::string_view Next();

private:
    HANDLE file_;
    std::wstring path_;
    std::vector<char> buffer_;
};

// Whether an open PE file holds the checksum its header states, read from
// its start.
bool HoldsItsChecksum(HANDLE file, const std::wstring& path);

// The path of the program's own executable; an ESystemError when the system
// cannot give it.
std::wstring OwnFilePath();

