#pragma once
// Undoing the last upgrade, from its journal.
#include "upgrade/RunKit.h"

// Puts the "System" folder back as it was before the last upgrade, when that
// upgrade installed the package's forms (NotThisPackage otherwise, and nothing
// changes): each form it replaced restored from its kept copy, each form it
// added removed, and, on the registered installation, the record of the
// installed forms as it was (journal rules J3, J7, J9). A form changed since the
// upgrade stops it before anything changes, unless forced (request.force). No journal:
// NothingToUndo; one this program did not write: JournalRefused (J5).
// Forms another program holds are tried again as a run tries them (showMessage
// asks in the window).
UpgradeReport UndoLastRun(const FormList& package, const UpgradeRequest& request, UpgradeProgress& progress,
                          const ProgramMessageBox& showMessage);
