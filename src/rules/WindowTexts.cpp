#include "WindowTexts.h"

namespace rules {

std::string WindowCreateErrorText(std::string_view windowClass, std::string_view systemText)
{
    return "Cannot create the window \"" + std::string(windowClass) + "\". " + std::string(systemText);
}

std::string TimerStartErrorText(std::string_view systemText)
{
    return "Cannot start the timer. " + std::string(systemText);
}

std::string PercentText(int percent)
{
    return std::to_string(percent) + "%";
}

}  // namespace rules
