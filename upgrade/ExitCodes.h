#pragma once
// The program's exit codes, for the scripts that run it unattended.
#include "upgrade/UpgradeRun.h"

enum ExitCode : int {
    kExitInstalled = 0,         // every form installed (also: the help was shown)
    kExitNotInstalled = 1,      // the host application is not installed
    kExitRecordUnreadable = 2,  // the installation record cannot be read (wrong type and the like)
    kExitSomeFailed = 3,        // some forms were not installed
    kExitNoForms = 4,           // no forms were found
    kExitNoRunFinished = 5,     // the window was closed before any run finished
    kExitBadCommandLine = 6,    // a bad command line
};

// The code a finished run stands for; a declined run finished nothing.
inline ExitCode ExitCodeOf(UpgradeOutcome outcome)
{
    switch (outcome) {
    case UpgradeOutcome::Installed: return kExitInstalled;
    case UpgradeOutcome::NotInstalled: return kExitNotInstalled;
    case UpgradeOutcome::SomeFailed: return kExitSomeFailed;
    case UpgradeOutcome::NoForms: return kExitNoForms;
    case UpgradeOutcome::Declined: break;
    }
    return kExitNoRunFinished;
}
