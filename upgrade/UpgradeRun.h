#pragma once
// The upgrade run: every listed form copied into the host's "System" folder.
#include "upgrade/RunKit.h"

#include <string>

// One whole run up to its closing box: looks up the installation (unless a
// folder is given), asks for confirmation, takes the installation's lock (one
// run or undo at a time, journal rule J4), removes what an earlier cut-off run
// left (J8), and installs each form with progress, journaled (J2, J6) and with
// the record of the installed forms kept (J3). A form whose target already holds
// its bytes is left untouched and counts as installed. A record of the wrong
// type, or an unattended run's record without a folder, raises ERegistryException.
UpgradeReport RunUpgrade(const FormList& forms, const UpgradeRequest& request, UpgradeProgress& progress,
                         const ProgramMessageBox& showMessage);
