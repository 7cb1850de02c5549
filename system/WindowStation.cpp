#include "system/WindowStation.h"

#include <windows.h>

bool SomeoneCanSeeWindows()
{
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    // When the system does not say, the program behaves as it always has.
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}
