#include "Exceptions.h"

#include "../rules/ErrorTexts.h"
#include "CodePages.h"

std::string SystemText(unsigned long code)
{
    wchar_t text[256] = {};
    const DWORD flags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    const DWORD length = ::FormatMessageW(flags, nullptr, code, 0, text, 256, nullptr);
    return std::string(rules::TrimSystemText(WideToUtf8(std::wstring_view(text, length))));
}
