#pragma once

#include <string>
#include <string_view>

// Where /ALLUSERS puts its copy of the installer: the names below the
// program files folder.
namespace rules {

inline constexpr std::string_view kCompanionProgramFolder = "Quorvel";
inline constexpr std::string_view kCopyFolder = "Brimlet Pack";
inline constexpr std::string_view kCopyFileName = "QuorvelBrimletPack.exe";

// The copy's path under `programFiles`.
std::string CopyPathUnder(std::string_view programFiles);

// Where a running copy goes while it waits for the next restart to be
// deleted: beside it, by a name no later copy takes.
std::string AsideName(std::string_view copyPath, unsigned long processId);

}  // namespace rules
