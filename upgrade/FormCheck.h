#pragma once
// The check: is every form already installed? It writes nothing at all.
#include "upgrade/RunKit.h"

// Finds the installation as an unattended run does and surveys each form as a
// run does (FormSurveyor): current, outdated (missing or different) or unchecked
// (what a run would fail on, with the system's reason); case twins as a run
// refuses them. No temporary file, no clean-up, no replace.
UpgradeReport CheckForms(const FormList& forms, const UpgradeRequest& request, CopyObserver& observer);
