#pragma once

#include <string>
#include <string_view>

// What the usage box says: the problem with the command line, above the
// usage text.
namespace rules {

std::string UnknownOptionText(std::string_view option);
inline constexpr std::string_view kRemoveWithoutAllUsersText = "/REMOVE goes only with /ALLUSERS";
inline constexpr std::string_view kMachinePartWithoutAllUsersText = "/MACHINEPART goes only with /ALLUSERS";

// The text of the usage box.
inline constexpr std::string_view kUsageText =
    "Usage: QuorvelBrimletPack.exe [/S] [/LOG=<file>] [/ALLUSERS [/REMOVE]] [/?]\n"
    "\n"
    "/S\tinstall without a window or a message box\n"
    "/LOG=<file>\tadd a record of the run to <file>, whose folder must exist\n"
    "/ALLUSERS\tinstall for this account now and for every account at its next logon "
    "(administrators only)\n"
    "/REMOVE\twith /ALLUSERS: stop installing for every account\n"
    "/?\tshow this text\n"
    "\n"
    "Exit codes: 0 installed (or removed); 1 the run stopped on an error; "
    "2 bad command line or log file; 3 unexpected error; 4 damaged installer; "
    "5 installed, but a list page could not be deleted; "
    "6 /ALLUSERS needs administrator rights; "
    "7 a service account has no person to install for.";

}  // namespace rules
