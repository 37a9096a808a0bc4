#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The events the run's log records, worded as a person reads them (each
// becomes one line, LogLine). Paths and texts are UTF-8; `reason` is the
// system's words for an error code.
namespace rules {

// The run's start and end.
std::string StartEvent(std::string_view version, std::string_view arguments);
std::string EndEvent(int exitCode, std::string_view outcome);
// The standard error box's text (WithFullStop).
std::string ErrorEvent(std::string_view message);
std::string StationUnreadableEvent(std::string_view reason);
inline constexpr std::string_view kNoVisibleDesktopEvent = "no visible desktop: no window and no box, as with /S";
// `elevation`: ElevationName's word.
std::string AccountEvent(std::string_view account, std::string_view elevation);

// Folders and files. `what` says what the item is, one of the k...Item.
inline constexpr std::string_view kPageItem = "page";
inline constexpr std::string_view kCopyItem = "copy";
inline constexpr std::string_view kFolderItem = "folder";
inline constexpr std::string_view kUnfinishedCopyItem = "unfinished copy";
std::string FolderMadeEvent(std::string_view path);
std::string FolderFoundEvent(std::string_view path);
std::string FolderNotMadeEvent(std::string_view path, std::string_view reason);
std::string DeletedEvent(std::string_view what, std::string_view path);
std::string AlreadyAbsentEvent(std::string_view what, std::string_view path);
std::string KeptNotEmptyEvent(std::string_view what, std::string_view path);
std::string NotDeletedEvent(std::string_view what, std::string_view path, std::string_view reason);
std::string WrittenEvent(std::string_view path, std::size_t bytes);

// Installing for every account.
std::string SkippedServiceAccountEvent(std::string_view account);
std::string ElevatingEvent(std::string_view program, std::string_view arguments);
inline constexpr std::string_view kElevationDeclinedEvent = "elevation declined";
std::string ElevatedRunEndedEvent(unsigned long exitCode);
std::string CopyWrittenEvent(std::string_view path);
std::string CopyInPlaceEvent(std::string_view path);
std::string RegisteredEvent(std::string_view key, std::string_view version, std::string_view stubPath);
std::string VersionNotUnderstoodEvent(std::string_view registeredVersion);
// `key` with its root, "HKEY_LOCAL_MACHINE\...".
std::string RegistrationDeletedEvent(std::string_view key);
std::string RegistrationAbsentEvent(std::string_view key);
std::string CopyLeftAloneEvent(std::string_view stubPath);
std::string CopyAtRestartEvent(std::string_view path);
std::string FolderAtRestartEvent(std::string_view path);

}  // namespace rules
