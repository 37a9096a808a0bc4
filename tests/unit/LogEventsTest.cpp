#include "../../src/rules/LogEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Deployments read the log by these words: each event keeps its wording.
TEST(LogEventsTest, EachEventKeepsItsWording)
{
    struct Case {
        std::string event;
        const char* expected;
    };
    const Case cases[] = {
        {rules::StartEvent("1.0.0.0", "/S /LOG=x"), "start: version 1.0.0.0, arguments: /S /LOG=x"},
        {rules::StartEvent("", ""), "start: version (no version), arguments: "},
        {rules::EndEvent(5, "installed, a list page kept"), "end: exit code 5 (installed, a list page kept)"},
        {rules::ErrorEvent("Stream write error."), "error: Stream write error."},
        {rules::AccountEvent("NT AUTHORITY\\SYSTEM", "default"), "account: NT AUTHORITY\\SYSTEM, token: default"},
        {rules::FolderMadeEvent("C:\\q"), "folder made: C:\\q"},
        {rules::FolderFoundEvent("C:\\q"), "folder found: C:\\q"},
        {rules::FolderNotMadeEvent("C:\\q", "Access denied"), "folder not made: C:\\q: Access denied"},
        {rules::DeletedEvent(rules::kPageItem, "C:\\p.html"), "page deleted: C:\\p.html"},
        {rules::AlreadyAbsentEvent(rules::kCopyItem, "C:\\c.exe"), "copy already absent: C:\\c.exe"},
        {rules::KeptNotEmptyEvent(rules::kFolderItem, "C:\\f"), "folder kept, not empty: C:\\f"},
        {rules::NotDeletedEvent(rules::kUnfinishedCopyItem, "C:\\c.new", "Access denied"),
         "unfinished copy not deleted: C:\\c.new: Access denied"},
        {rules::WrittenEvent("C:\\a.mp3", 8124), "written: C:\\a.mp3 (8124 bytes)"},
        {rules::SkippedServiceAccountEvent("S"),
         "skipped this account: S is a service account; every person's account gets the pack at its next logon"},
        {rules::ElevatingEvent("C:\\i.exe", "/ALLUSERS /MACHINEPART"),
         "elevating: \"C:\\i.exe\" /ALLUSERS /MACHINEPART"},
        {rules::ElevatedRunEndedEvent(6), "elevated run ended: exit code 6"},
        {rules::CopyInPlaceEvent("C:\\c.exe"), "copy in place: C:\\c.exe is this program"},
        {rules::RegisteredEvent("SOFTWARE\\K", "1,0,0,0", "\"C:\\c.exe\" /S"),
         "registered: HKEY_LOCAL_MACHINE\\SOFTWARE\\K, version 1,0,0,0, runs \"C:\\c.exe\" /S"},
        {rules::VersionNotUnderstoodEvent("x"), "registered version not understood, registering over it: x"},
        {rules::RegistrationAbsentEvent("HKEY_LOCAL_MACHINE\\K"), "registration already absent: HKEY_LOCAL_MACHINE\\K"},
        {rules::CopyAtRestartEvent("C:\\c.old"), "copy to be deleted at the next restart: C:\\c.old"},
        {rules::FolderAtRestartEvent("C:\\f"), "folder to be deleted at the next restart if empty then: C:\\f"},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.expected);
        EXPECT_EQ(tested.event, tested.expected);
    }
}

}  // namespace
