#pragma once
// Undoing the last run that changed the "System" folder, from its backup.
#include "upgrade/UpgradeRun.h"

// Puts the "System" folder back as it was before the last run that changed it:
// each form it replaced restored with the safe replace, each form it added
// removed, and, on the registered installation, the record of the installed
// forms as it was (FormSet taken away first, put back last). A form changed
// since that run is left alone and is a failure, unless forced. When all is
// put back the backup goes; otherwise it keeps what is left, for a later undo.
// No backup: NothingToUndo.
UpgradeReport UndoLastRun(const UpgradeRequest& request, bool force, UpgradeProgress& progress);
