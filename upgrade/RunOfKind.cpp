/*
 * Passes the arguments on to the upgrade, the check or the undo and returns its report unchanged.
 */
#include "upgrade/RunOfKind.h"

#include "upgrade/FormCheck.h"
#include "upgrade/Undo.h"
#include "upgrade/UpgradeRun.h"

UpgradeReport RunOfKind(RunKind kind, const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                        const ProgramMessageBox& showMessage)
{
    switch (kind) {
    case RunKind::Check: return CheckForms(forms, request, progress);
    case RunKind::Undo: return UndoLastRun(forms, request, progress, showMessage);
    // The return below also takes a value outside the enumeration.
    case RunKind::Upgrade: break;
    }
    return RunUpgrade(forms, request, progress, showMessage);
}
