#pragma once
// A window run whose account may not write the installation's "System" folder
// (a standard user, or an administrator's filtered token, under Program Files):
// Windows is asked once to start the program with an administrator's rights for
// that run, or the person is told that such rights are needed. Never a run that
// UAC virtualization lets "succeed" for this account alone.
#include "ui/Switches.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

enum class ElevationNeed {
    None,    // the account may write there, or the run finds out itself what is wrong
    Ask,     // the program is started again with an administrator's rights, for the run
    Refused, // such rights cannot be had here (XP, or asked for already): say so
};

// The rule: an account that may not write System and has no administrator's
// rights asks for them where Windows can give them on request, once; an
// administrator's process that may not write is left to the run, which reports it.
ElevationNeed ElevationNeedOf(bool canWrite, bool elevated, bool canAsk, bool askedAlready);

// The need of the installation the window's run would work on (/DIR=, or the
// record's folder, read now), and its System folder: None while there is none,
// or no System folder.
struct Elevation {
    ElevationNeed need = ElevationNeed::None;
    std::wstring targetFolder;
};
Elevation ElevationFor(const Switches& switches);

// The arguments the elevated program is started with: /UPGRADE (the run starts
// as the window opens) and the switches of this run that it keeps.
std::wstring ElevatedRunArguments(const Switches& switches);

// Starts the program with an administrator's rights (UAC's prompt, owned by
// the window) and waits for it to end, `waitFor` answering the window meanwhile.
// Its exit code; nullopt when the prompt was declined or the start failed.
std::optional<unsigned long> RunElevated(HWND owner, const std::wstring& program, const std::wstring& arguments,
                                         const std::function<void(HANDLE process)>& waitFor);

// The box for Refused, and for a prompt declined: what is needed, and how.
std::wstring AdministratorRightsNeededText(const std::wstring& targetFolder);
