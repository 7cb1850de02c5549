#pragma once
// The program's version, for the version resource and the unattended mode's log.
#define PROGRAM_VERSION 3, 0, 1, 0
#define PROGRAM_VERSION_TEXT "3.0.1.0"
