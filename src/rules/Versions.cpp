#include "Versions.h"

#include <cctype>

namespace rules {

std::string ActiveSetupVersion(std::string_view fileVersion)
{
    std::string version(fileVersion);
    for (char& c : version) {
        if (c == '.')
            c = ',';
    }
    return version;
}

std::optional<VersionNumbers> ParseVersion(std::string_view version)
{
    VersionNumbers numbers{};
    size_t part = 0;
    size_t at = 0;
    for (;;) {
        if (part == numbers.size() || at == version.size() || !std::isdigit(static_cast<unsigned char>(version[at])))
            return std::nullopt;
        unsigned long number = 0;
        for (; at < version.size() && std::isdigit(static_cast<unsigned char>(version[at])); ++at) {
            number = number * 10 + static_cast<unsigned long>(version[at] - '0');
            // Each is a 16-bit word in a version block.
            if (number > 0xFFFF)
                return std::nullopt;
        }
        numbers[part++] = number;
        if (at == version.size())
            return numbers;
        if (version[at] != ',' && version[at] != '.')
            return std::nullopt;
        ++at;
    }
}

std::string DottedVersion(const VersionNumbers& version)
{
    std::string text;
    for (unsigned long number : version) {
        if (!text.empty())
            text += '.';
        text += std::to_string(number);
    }
    return text;
}

RegistrationVerdict JudgeRegistration(const VersionNumbers& own, const std::optional<VersionNumbers>& registered,
                                      RegisteredCopy copy)
{
    if (!registered || own > *registered)
        return RegistrationVerdict::Register;
    if (own < *registered)
        return RegistrationVerdict::NewerRegistered;
    // A missing copy is repaired; the accounts that ran it keep what it did.
    return copy == RegisteredCopy::Other ? RegistrationVerdict::SameVersionOtherContents
                                         : RegistrationVerdict::Register;
}

}  // namespace rules
