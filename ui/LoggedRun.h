#pragma once
// One upgrade run or check as the command line asks for it: with the
// installation folder given or looked up, and an entry in the log when one was
// asked for.
#include "ui/Switches.h"
#include "upgrade/Outcomes.h"
#include "upgrade/RunKit.h"

#include <functional>
#include <optional>

// Told the system's error when the log entry could not be written.
using LogNotWritten = std::function<void(const std::wstring& logFile, unsigned long error)>;

// How a logged run ended: its report, and what it says (its exit code, none
// when it was declined; its log's words; its box).
struct LoggedOutcome {
    UpgradeReport report;
    OutcomeView view;
};

// Runs a run of this kind on the forms, as the command line asks, with this
// progress and these boxes (the run records the installed forms in the registry
// itself, while it holds the installation's lock), then logs it, before
// anything is shown of its end. A failure is logged, then raised again.
LoggedOutcome LoggedRun(RunKind kind, const FormList& forms, const Switches& switches, UpgradeProgress& progress,
                            const ProgramMessageBox& showMessage, const LogNotWritten& logNotWritten);

// Leaves a refused command line, and why it was refused, in the computer's own
// log, whatever was asked: a script whose line nothing ran for can be told so there.
void LogRefusedCommandLine(const std::wstring& commandLine, const std::wstring& refusal);

// The exit code of a failure being handled; call it only inside a catch block.
int CurrentFailureExitCode() noexcept;
