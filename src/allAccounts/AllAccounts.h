#pragma once

#include <optional>
#include <string>

class TProgramFile;

// Installing for every account (/ALLUSERS): a copy of this program in the
// program files folder, and its registration with Active Setup, which runs
// the copy silently in each account at its next logon. The caller has
// checked the rights: both steps need an administrator.

// Where the copy goes, as this process sees the program files folder (on
// 64-bit Windows a 32-bit program sees "Program Files (x86)").
struct CopyPlace {
    std::wstring companionFolder;  // <program files>\Quorvel
    std::wstring folder;           // ...\Brimlet Pack
    std::wstring file;             // ...\QuorvelBrimletPack.exe
};
CopyPlace CopyPlaceUnder(const std::wstring& programFiles);

// Copies the program file `source` (read through its hold, so the bytes
// checked at the start are the bytes copied) to `target`. The copy is
// written beside the target under a name of its own, flushed and checked as
// the program checks itself; only then does it replace a file there. A copy
// that fails leaves the target as it was, and deletes what it wrote. Only
// the file's data is copied: not its attributes (a read-only file from a
// CD), nor the download mark a browser keeps beside it.
void CopyChecked(const TProgramFile& source, const std::wstring& target);

// Makes the copy of this program (`own`, held since the start) and
// registers it; `fileVersion` is the program's own, "1.0.0.0". Refused,
// with the reason, when what is registered would not let this build reach
// the accounts: a newer version, or the same version with other bytes.
// Run from the registered copy itself, it registers without copying.
void RegisterForAllAccounts(const TProgramFile& own, const std::string& fileVersion);

// Deletes the registration, then the copy it names (when that is this
// program's place, whichever build made it), then its folders when nothing
// else is in them. What is not there is no error. Accounts keep what was
// installed in them. Run from the copy itself, it lets `own` go, moves the
// running copy aside and has the system delete it at the next restart:
// then it gives the path the copy went to.
std::optional<std::wstring> RemoveForAllAccounts(TProgramFile& own);
