#pragma once

#include "Versions.h"

#include <string>
#include <string_view>

// What installing for every account (/ALLUSERS) says: in its boxes, and in
// the errors of its copy, its registration and the rights it needs.
namespace rules {

// The own account's install done and the others' registered (information
// box), or its refusal (error box).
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

// The refusals of JudgeRegistration.
std::string NewerRegisteredText(const VersionNumbers& registered);
std::string SameVersionOtherContentsText(const VersionNumbers& version);

// `systemText`: the system's words for the error code, already trimmed.
std::string AccountRightsErrorText(std::string_view systemText);
std::string RunElevatedErrorText(std::string_view systemText);
std::string FolderCreateErrorText(std::string_view path, std::string_view systemText);
std::string CopyErrorText(std::string_view copyPath, std::string_view systemText);
std::string DamagedCopyText(std::string_view copyPath);
std::string DeleteErrorText(std::string_view path, std::string_view systemText);
// `key` as under HKEY_LOCAL_MACHINE.
std::string RegistryWriteErrorText(std::string_view key, std::string_view systemText);
std::string RegistryReadErrorText(std::string_view key, std::string_view systemText);
std::string RegistryDeleteErrorText(std::string_view key, std::string_view systemText);

}  // namespace rules
