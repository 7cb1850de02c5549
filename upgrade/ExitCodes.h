#pragma once
// The program's exit codes, for the scripts that run it unattended.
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
