#pragma once
// What the end of a run, an undo or a check says, in one table: its exit code,
// the log's words and the box a person sees, for every outcome.
#include "upgrade/RunKit.h"

#include <optional>
#include <string>

struct OutcomeView {
    std::optional<int> exitCode; // none: a declined run finished nothing
    std::wstring logWords;       // the log entry's summary, before its exit code
    std::wstring boxText;        // when one is shown (never for a check); empty for a declined run
    unsigned boxIcon = 0;        // MB_ICONINFORMATION or MB_ICONWARNING
};

// The report's outcome as its readers see it, made once per run and handed to
// the exit code, the log and the box; formsFolder is the folder the forms were
// looked for in, which the box of a run without forms names.
OutcomeView ViewOf(const UpgradeReport& report, const std::wstring& formsFolder);

// The box that closes a run or an undo a person asked for, shown once it is
// logged and recorded, with the copies in VirtualStore the report names. A
// declined run shows none.
void ShowClosingMessage(const OutcomeView& view, const UpgradeReport& report, const ProgramMessageBox& showMessage);
