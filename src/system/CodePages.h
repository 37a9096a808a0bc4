#pragma once

#include <string>
#include <string_view>

// Conversions at the edge to the wide Win32 calls. Manifest lines, keys and
// captions are 8-bit texts in the system's ANSI code page; error messages
// travel as UTF-8 so that wide paths survive in them.
std::wstring AnsiToWide(std::string_view text);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::string AnsiToUtf8(std::string_view text);

// The ANSI code page's lead-byte test, or none on single-byte systems.
bool IsAnsiLeadByte(unsigned char value);
