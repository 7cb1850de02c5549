#pragma once
// The unattended modes: no window and no box.
#include "ui/Switches.h"

#include <string>

// /S: the forms are installed as if "升级" were clicked and "是" answered; with
// /CHECK, every form compared with its target, nothing written. Returns the
// program's exit code.
int RunUnattended(const Switches& switches, const std::wstring& exeDir);

// /UNDO: the last upgrade undone from its journal, when it installed the forms
// beside the program. With /S (or nobody there) silent; otherwise a box asks
// first and another says how it went, with no main window. Returns the
// program's exit code.
int RunUndo(const Switches& switches, const std::wstring& exeDir);
