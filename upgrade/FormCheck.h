#pragma once
// The check: is every form already installed? It writes nothing at all.
#include "upgrade/UpgradeRun.h"

// Finds the installation as an unattended run does and compares each form with
// its target: current, outdated (missing or different) or unchecked (unreadable,
// with the system's reason). No temporary file, no clean-up, no replace.
UpgradeReport CheckForms(const FormList& forms, const UpgradeRequest& request, CopyObserver& observer);
