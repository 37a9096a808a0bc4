#include "LogEvents.h"

#include "TextPieces.h"

namespace rules {

std::string StartEvent(std::string_view version, std::string_view arguments)
{
    return Joined({"start: version ", version.empty() ? "(no version)" : version, ", arguments: ", arguments});
}

std::string EndEvent(int exitCode, std::string_view outcome)
{
    return Joined({"end: exit code ", std::to_string(exitCode), " (", outcome, ")"});
}

std::string ErrorEvent(std::string_view message)
{
    return Joined({"error: ", message});
}

std::string StationUnreadableEvent(std::string_view reason)
{
    return Joined({"window station unreadable: ", reason});
}

std::string AccountEvent(std::string_view account, std::string_view elevation)
{
    return Joined({"account: ", account, ", token: ", elevation});
}

std::string FolderMadeEvent(std::string_view path)
{
    return Joined({"folder made: ", path});
}

std::string FolderFoundEvent(std::string_view path)
{
    return Joined({"folder found: ", path});
}

std::string FolderNotMadeEvent(std::string_view path, std::string_view reason)
{
    return Joined({"folder not made: ", path, ": ", reason});
}

std::string DeletedEvent(std::string_view what, std::string_view path)
{
    return Joined({what, " deleted: ", path});
}

std::string AlreadyAbsentEvent(std::string_view what, std::string_view path)
{
    return Joined({what, " already absent: ", path});
}

std::string KeptNotEmptyEvent(std::string_view what, std::string_view path)
{
    return Joined({what, " kept, not empty: ", path});
}

std::string NotDeletedEvent(std::string_view what, std::string_view path, std::string_view reason)
{
    return Joined({what, " not deleted: ", path, ": ", reason});
}

std::string WrittenEvent(std::string_view path, std::size_t bytes)
{
    return Joined({"written: ", path, " (", std::to_string(bytes), " bytes)"});
}

std::string SkippedServiceAccountEvent(std::string_view account)
{
    return Joined({"skipped this account: ", account,
                  " is a service account; every person's account gets the pack at its next logon"});
}

std::string ElevatingEvent(std::string_view program, std::string_view arguments)
{
    return Joined({"elevating: ", Quoted(program), " ", arguments});
}

std::string ElevatedRunEndedEvent(unsigned long exitCode)
{
    return Joined({"elevated run ended: exit code ", std::to_string(exitCode)});
}

std::string CopyWrittenEvent(std::string_view path)
{
    return Joined({"copy written: ", path});
}

std::string CopyInPlaceEvent(std::string_view path)
{
    return Joined({"copy in place: ", path, " is this program"});
}

std::string RegisteredEvent(std::string_view key, std::string_view version, std::string_view stubPath)
{
    return Joined({"registered: HKEY_LOCAL_MACHINE\\", key, ", version ", version, ", runs ", stubPath});
}

std::string VersionNotUnderstoodEvent(std::string_view registeredVersion)
{
    return Joined({"registered version not understood, registering over it: ", registeredVersion});
}

std::string RegistrationDeletedEvent(std::string_view key)
{
    return Joined({"registration deleted: ", key});
}

std::string RegistrationAbsentEvent(std::string_view key)
{
    return Joined({"registration already absent: ", key});
}

std::string CopyLeftAloneEvent(std::string_view stubPath)
{
    return Joined({"copy left alone, not in this program's place: ", stubPath});
}

std::string CopyAtRestartEvent(std::string_view path)
{
    return Joined({"copy to be deleted at the next restart: ", path});
}

std::string FolderAtRestartEvent(std::string_view path)
{
    return Joined({"folder to be deleted at the next restart if empty then: ", path});
}

}  // namespace rules
