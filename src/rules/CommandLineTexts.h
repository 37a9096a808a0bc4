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
std::string UsageText();

}  // namespace rules
