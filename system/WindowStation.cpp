#include "system/WindowStation.h"

#include <windows.h>

#include <versionhelpers.h>

bool CanBeSeen(bool vistaOrLater, unsigned long sessionId, bool stationVisible)
{
    return stationVisible && !(vistaOrLater && sessionId == 0);
}

bool SomeoneCanSeeWindows()
{
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    // When the system does not say, the program behaves as it always has.
    const bool stationVisible =
        !GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed) ||
        (flags.dwFlags & WSF_VISIBLE) != 0;
    DWORD sessionId = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &sessionId))
        sessionId = ~0ul;
    return CanBeSeen(IsWindowsVistaOrGreater(), sessionId, stationVisible);
}
