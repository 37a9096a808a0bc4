#pragma once

// What a screen reader's side of a test needs to ask an accessible object.
#include "../../src/system/Handles.h"

#include <oleauto.h>

#include <string>

// A child of an accessible object by its number (CHILDID_SELF: the object).
inline VARIANT ChildId(LONG id)
{
    VARIANT variant{};
    variant.vt = VT_I4;
    variant.lVal = id;
    return variant;
}

// The text of an answer, which the asker must free.
inline std::wstring Taken(BSTR text)
{
    std::wstring taken = text ? std::wstring(text, ::SysStringLen(text)) : L"";
    ::SysFreeString(text);
    return taken;
}
