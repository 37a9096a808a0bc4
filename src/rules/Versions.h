#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The program's version as Active Setup keeps it, and which version may be
// registered over which.
namespace rules {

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

}  // namespace rules
