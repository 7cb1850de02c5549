#pragma once
// Whether a person can see what the program shows.
//
// Services, SYSTEM in session 0 and tasks that run whether anyone is logged on
// or not run where no person sees a window: a window or box shown there waits
// for an answer that never comes.
bool SomeoneCanSeeWindows();

// The rule, from what the system says: on Vista and later session 0 is the
// services' own and nobody ever sees it, though its WinSta0 says it is
// visible; on XP session 0 is the console's. Elsewhere the window station
// tells (a service's own station is not visible).
bool CanBeSeen(bool vistaOrLater, unsigned long sessionId, bool stationVisible);
