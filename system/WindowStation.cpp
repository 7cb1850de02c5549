#include "system/WindowStation.h"

#include <windows.h>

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
    // The major version is 6 from Vista on, whatever a manifest says of later ones.
    const bool vistaOrLater = LOBYTE(LOWORD(GetVersion())) >= 6;
    return CanBeSeen(vistaOrLater, sessionId, stationVisible);
}
