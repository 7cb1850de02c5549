#pragma once
// One upgrade run as the command line asks for it: with the installation folder
// given or looked up, and an entry in the log when one was asked for.
#include "ui/Switches.h"
#include "upgrade/UpgradeRun.h"

#include <optional>

// Runs the upgrade and logs it. Returns the exit code the run stands for, or
// nullopt when it was declined. A failure is logged, then raised again.
std::optional<int> RecordedRun(const FormList& forms, const Switches& switches, UpgradeProgress& progress,
                               const ProgramMessageBox& showMessage);

// The exit code of a failure being handled; call it only inside a catch block.
int CurrentFailureExitCode() noexcept;
