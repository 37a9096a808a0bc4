#include "Desktop.h"

#include "Exceptions.h"

#include <windows.h>

bool DesktopIsVisible(std::string& whyNot)
{
    // The process's own station: not ours to close.
    const HWINSTA station = ::GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    DWORD size = 0;
    if (!station || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &size)) {
        whyNot = SystemText(::GetLastError());
        return false;
    }
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}
