#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The registration of the copy with the system's Active Setup, which runs
// the copy's command once in each account at its next logon and again for
// each higher version.
namespace rules {

// The pack's component, chosen once and kept: the system keeps each
// account's record under the same id.
inline constexpr std::string_view kActiveSetupComponentKey =
    "SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\{DC000B3C-D20D-47EE-9C21-EFA0F4927B5C}";
// The component's name, the key's default value.
inline constexpr std::string_view kPackName = "Tavrin Memories";

// What the system runs in each account: the copy, quoted, silent.
std::string StubPathFor(std::string_view copyPath);

// The copy a registration's StubPath runs, when it is this program's own
// place under one of `programFilesFolders` (as StubPathFor writes it, in
// any letter case); nothing for any other command, which removal leaves
// alone.
std::optional<std::string> CopyNamedByStubPath(std::string_view stubPath,
                                               const std::vector<std::string>& programFilesFolders);

}  // namespace rules
