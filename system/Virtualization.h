#pragma once
// File and registry virtualization (Vista and later): a legacy program run by a
// standard user has its writes under Program Files redirected to that user's
// VirtualStore, where they succeed for nobody else.

// Turns it off for this process, so a write the account may not make fails
// instead. Where the system has no virtualization (XP), nothing changes.
void TurnOffVirtualization();

// Whether it is on for this process now; never on XP.
bool IsVirtualizationOn();
