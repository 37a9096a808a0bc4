#pragma once

#include "Handles.h"

#include <string>
#include <string_view>

// The record of a run that /LOG=<file> asks for: one UTF-8 line per event,
// each starting with the UTC time, added to the end of the file. Without a
// file it records nothing.
class TInstallLog {
public:
    // Opens (or creates) the file for adding; an error with the system's
    // reason when it cannot, e.g. when its folder does not exist.
    void Open(const std::wstring& path);
    // One event, in UTF-8. Never fails the run: a line that cannot be
    // written is lost.
    void Write(std::string_view utf8Event) noexcept;
    // The error that ended the run or its start, worded as its box words it.
    void WriteError(std::string_view utf8Message) noexcept;
    // Whether lines go anywhere: what only the log says need not be found.
    bool IsOpen() const { return static_cast<bool>(file_); }

private:
    UniqueFile file_;
};

// The program's one log.
TInstallLog& InstallLog();
