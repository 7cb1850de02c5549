#pragma once
// What a run leaves in the record of the installed forms.
#include "upgrade/FormRecord.h"
#include "upgrade/UpgradeRun.h"

#include <string>

// Records how a run on the registered installation ended: the whole record when
// every form is installed or already current, with the id of the bytes the run
// installed; FormSet taken away when some form is not, or when that id could not
// be made, so no detection rule reports a mix of old and new forms as this set.
// A check, an undo (which puts the record back itself), a run on another folder, a run that found no installation or no
// forms, or one that was declined changes nothing.
RecordResult RecordRun(const UpgradeReport& report, const std::wstring& programVersion);
