#pragma once
// The program's exit codes, for the scripts that run it unattended.
#include "upgrade/UpgradeRun.h"

enum ExitCode : int {
    kExitInstalled = 0,         // every form installed, or found current (also: the help was shown)
    kExitNotInstalled = 1,      // the host application is not installed
    kExitRecordUnreadable = 2,  // the installation record cannot be read (wrong type and the like)
    kExitSomeFailed = 3,        // some forms were not installed, or could not be checked
    kExitNoForms = 4,           // no forms were found
    kExitNoRunFinished = 5,     // the window was closed before any run finished
    kExitBadCommandLine = 6,    // a bad command line
    kExitNeedsUpgrade = 7,      // a check found some form missing or different
    // Windows Installer's "another installation is in progress": the code that
    // deployment tools retry by default. Only forms held by another program
    // failed, or another run was at work on the installation.
    kExitRetryLater = 1618,
};

// The code a finished run stands for; a declined run finished nothing.
inline ExitCode ExitCodeOf(UpgradeOutcome outcome)
{
    switch (outcome) {
    case UpgradeOutcome::Installed:
    case UpgradeOutcome::AllCurrent:
    case UpgradeOutcome::NothingToUndo:
    case UpgradeOutcome::NotThisPackage: return kExitInstalled;
    case UpgradeOutcome::SomeOutdated: return kExitNeedsUpgrade;
    case UpgradeOutcome::NotInstalled: return kExitNotInstalled;
    case UpgradeOutcome::SomeFailed:
    case UpgradeOutcome::SomeUnchecked:
    case UpgradeOutcome::FolderUnreadable:
    case UpgradeOutcome::JournalRefused:
    case UpgradeOutcome::CaseTwins: return kExitSomeFailed;
    case UpgradeOutcome::SomeInUse:
    case UpgradeOutcome::AnotherRunAtWork: return kExitRetryLater;
    case UpgradeOutcome::NoForms: return kExitNoForms;
    case UpgradeOutcome::Declined: break;
    }
    return kExitNoRunFinished;
}
