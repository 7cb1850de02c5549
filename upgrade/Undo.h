#pragma once
// Undoing the last upgrade, from its journal.
#include "upgrade/UpgradeRun.h"

// Puts the "System" folder back as it was before the last upgrade, when that
// upgrade installed the package's forms (NotThisPackage otherwise, and nothing
// changes): each form it replaced restored from its kept copy with the safe
// replace, each form it added removed, and, on the registered installation, the
// record of the installed forms as it was (FormSet taken away first, put back
// last). A form changed since the upgrade stops it before anything changes,
// unless forced. Only when all is put back do the kept copies and the journal
// go; a cut-off or unfinished undo is finished by the next. No journal:
// NothingToUndo; one this program did not write: JournalRefused.
UpgradeReport UndoLastRun(const FormList& package, const UpgradeRequest& request, bool force,
                          UpgradeProgress& progress);
