#pragma once

#include <string>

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

// Writes a copy of the program file `source` to `target`, replacing a file
// there, then checks the copy as the program checks itself at its start. A
// copy that fails the check, or cannot be read back, is deleted, and the
// error says so. Only the file's data is copied: not its attributes (a
// read-only file from a CD), nor the download mark a browser keeps beside it.
void CopyChecked(const std::wstring& source, const std::wstring& target);

// Makes the copy of this program and registers it; `fileVersion` is the
// program's own, "1.0.0.0". Registering again writes over the values, so
// that a higher version runs once more in every account.
void RegisterForAllAccounts(const std::string& fileVersion);

// Deletes the registration, then the copy, then its folders when nothing
// else is in them. What is not there is no error. Accounts keep what was
// installed in them.
void RemoveForAllAccounts();
