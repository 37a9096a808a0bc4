#include "CommandLineTexts.h"

namespace rules {

std::string UnknownOptionText(std::string_view option)
{
    return "Unknown option: " + std::string(option);
}

}  // namespace rules
