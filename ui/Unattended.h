#pragma once
// The unattended upgrade (/S): no window and no box; the forms are installed as
// if "升级" were clicked and "是" answered.
#include "ui/Switches.h"

// Runs it and returns the program's exit code.
int RunUnattended(const Switches& switches);
