#pragma once

#include <string>
#include <string_view>

// What the window layer and the installer's window say: their errors, the
// window's own words and what screen readers are told.
namespace rules {

// `systemText`: the system's words for the error code, already trimmed.
std::string WindowCreateErrorText(std::string_view windowClass, std::string_view systemText);
std::string TimerStartErrorText(std::string_view systemText);
// An error of no kind we know that left an event handler.
inline constexpr std::string_view kUnknownErrorText = "Unknown error";

// The window's line once every item is installed.
inline constexpr std::string_view kFinishedText = "Finished!";

// Screen readers: the close cross, drawn as a letter of a symbol font, is
// read by what it does, with its key; a button's default action; a
// progress bar's value, "40%".
inline constexpr std::wstring_view kCloseButtonName = L"Close";
inline constexpr std::wstring_view kCloseButtonKey = L"Esc";
inline constexpr std::wstring_view kPressActionName = L"Press";
std::string PercentText(int percent);

}  // namespace rules
