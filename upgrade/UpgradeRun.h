#pragma once
// The upgrade run: every listed form copied into the host's "System" folder.
#include "platform/FileListBox.h"
#include "platform/ProgressBar.h"

#include <functional>
#include <string>

// The title of every program message box.
inline constexpr wchar_t kProgramMessageTitle[] = L"Quendrav";

// Shows a program message box with its text and MB_ flags and returns the
// answer (IDOK, IDYES, IDNO). The window shows real boxes; tests answer from a script.
using ProgramMessageBox = std::function<int(const std::wstring& text, unsigned flags)>;

// One whole run: looks up the installation, asks for confirmation, copies each
// listed form with progress, then says how it ended. sourceFolder names the
// source folder when the list has none of its own.
void RunUpgrade(TFileListBox& list, TProgressBar& bar, const std::wstring& sourceFolder,
                const ProgramMessageBox& showMessage);
