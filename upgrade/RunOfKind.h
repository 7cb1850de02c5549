#pragma once
// A run of any kind, chosen by a value: the upgrade, the check or the undo.
#include "upgrade/RunKit.h"

// Runs it: RunUpgrade, CheckForms or UndoLastRun (a check and an undo ask
// nothing, so showMessage is for the upgrade only).
UpgradeReport RunOfKind(RunKind kind, const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                        const ProgramMessageBox& showMessage);
