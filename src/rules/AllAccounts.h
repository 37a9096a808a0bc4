#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Installing for every account of a machine (/ALLUSERS): a copy of the
// installer under the program files folder, registered with the system's
// Active Setup, which runs the copy's command once in each account at its
// next logon and again for each higher version.
namespace rules {

// The pack's component, chosen once and kept: the system keeps each
// account's record under the same id.
inline constexpr std::string_view kActiveSetupComponentKey =
    "SOFTWARE\\Microsoft\\Active Setup\\Installed Components\\{DC000B3C-D20D-47EE-9C21-EFA0F4927B5C}";
// The component's name, the key's default value.
inline constexpr std::string_view kPackName = "Tavrin Memories";

// The copy, below the program files folder.
inline constexpr std::string_view kCompanionProgramFolder = "Quorvel";
inline constexpr std::string_view kCopyFolder = "Brimlet Pack";
inline constexpr std::string_view kCopyFileName = "QuorvelBrimletPack.exe";

// What the system runs in each account: the copy, quoted, silent.
std::string StubPathFor(std::string_view copyPath);

// The file version "1.0.0.0" as Active Setup writes versions, "1,0,0,0".
std::string ActiveSetupVersion(std::string_view fileVersion);

// A version's four numbers, from "1,0,0,0" (Active Setup's form) or
// "1.0.0.0"; missing numbers at the end count as 0. Nothing when it is not
// such a version.
using VersionNumbers = std::array<unsigned long, 4>;
std::optional<VersionNumbers> ParseVersion(std::string_view version);
// "1.0.0.0", as the texts show versions.
std::string DottedVersion(const VersionNumbers& version);

// Whether /ALLUSERS may register this build over what is registered.
// Active Setup runs the stub again in an account only for a higher
// version: a lower one would not reach the accounts that have the higher,
// and the same version with other contents would not reach any account
// that has it. The same version with the same bytes is a repair.
enum class RegistrationVerdict { Register, NewerRegistered, SameVersionOtherContents };
enum class RegisteredCopy { Same, Other, Missing };
RegistrationVerdict JudgeRegistration(const VersionNumbers& own, const std::optional<VersionNumbers>& registered,
                                      RegisteredCopy copy);
std::string NewerRegisteredText(const VersionNumbers& registered);
std::string SameVersionOtherContentsText(const VersionNumbers& version);

// The copy a registration's StubPath runs, when it is this program's own
// place under one of `programFilesFolders` (as StubPathFor writes it, in
// any letter case); nothing for any other command, which removal leaves
// alone.
std::optional<std::string> CopyNamedByStubPath(std::string_view stubPath,
                                               const std::vector<std::string>& programFilesFolders);

// Where a running copy goes while it waits for the next restart to be
// deleted: beside it, by a name no later copy takes.
std::string AsideName(std::string_view copyPath, unsigned long processId);

// How the process's token stands (GetTokenInformation's TokenElevationType;
// `Unknown` where the system has no such thing, before Windows Vista).
enum class Elevation { Unknown, Default, Full, Limited };

// Whether the process may write for every account. A limited token is an
// administrator's before elevation: not yet. Otherwise the Administrators
// group decides, as it is enabled in the token: with UAC on, an elevated
// token (Full) has it; with UAC off (Default), an administrator's token has
// it and a standard account's does not; and a token made with the group
// for denying only does not count.
bool CountsAsAdministrator(Elevation elevation, bool inAdministratorsGroup);

// As the log names it: "elevated", "limited", "default", "no elevation".
const char* ElevationName(Elevation elevation);

// What the run says: the own account's install done and the others'
// registered (information box), or its refusal (error box).
inline constexpr std::string_view kAllAccountsInstalledText =
    "Tavrin Memories is installed for this account, and will be for every account at its next logon.";
inline constexpr std::string_view kNeedsAdministratorText = "Installing for every account needs administrator rights.";
// After /ALLUSERS /REMOVE, shown without /S.
inline constexpr std::string_view kAllAccountsRemovedText =
    "Tavrin Memories will no longer be installed at each account's logon. Accounts keep what is installed in them.";
inline constexpr std::string_view kNoVersionText = "This installer has no version";
// A plain run as a service account (deployment tools run installers as
// SYSTEM): nobody's profile to install into.
inline constexpr std::string_view kNeedsPersonAccountText =
    "Tavrin Memories installs into a person's account. Run it in that account, or with /ALLUSERS for every "
    "account.";
// After /ALLUSERS /REMOVE run from the registered copy itself, which cannot
// delete itself while it runs.
std::string RemovedAtRestartText(std::string_view asidePath);
inline constexpr std::string_view kNoProgramFilesFolderText = "Cannot find the program files folder";

std::string AccountRightsErrorText(std::string_view systemText);
std::string FolderCreateErrorText(std::string_view path, std::string_view systemText);
std::string CopyErrorText(std::string_view copyPath, std::string_view systemText);
std::string DamagedCopyText(std::string_view copyPath);
std::string DeleteErrorText(std::string_view path, std::string_view systemText);
// `key` as under HKEY_LOCAL_MACHINE.
std::string RegistryWriteErrorText(std::string_view key, std::string_view systemText);
std::string RegistryReadErrorText(std::string_view key, std::string_view systemText);
std::string RegistryDeleteErrorText(std::string_view key, std::string_view systemText);

}  // namespace rules
