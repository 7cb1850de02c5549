#pragma once
// The texts a run shows and logs besides its outcome's (Outcomes.h).
#include "system/FileHolders.h"
#include "upgrade/FormResult.h"

#include <string>
#include <vector>

// The forms this account's VirtualStore holds copies of, which a virtualized
// program sees instead of System's; empty when there are none.
std::wstring VirtualStoreText(const std::wstring& folder, const std::vector<std::wstring>& names);

// Asks to copy the forms into the target folder (the installation's "System").
std::wstring ConfirmationText(const std::wstring& targetFolder);

// Who holds forms open: "Tarvenzo.exe（进程 1234）", several joined by "、", the
// first few only and then "等 N 个程序" with how many in all, or "另一个程序"
// where nobody can be named.
inline constexpr std::size_t kMostHoldersNamed = 3;
// A list of forms in a box names this many, then counts the rest.
inline constexpr std::size_t kMostFormsListed = 10;
std::wstring HoldersText(const std::vector<ProgramInProcess>& holders);
// The box that asks the person to close the holders of these forms and retry.
std::wstring HeldFormsText(const std::vector<std::wstring>& heldForms, const std::wstring& holders);

// "无法访问文件夹：" the folder, "：" and why: the system's reason, or that a
// standard user could have made it a link to another folder.
std::wstring FolderUnreadableText(const std::wstring& folder, unsigned long error);
// The journal that would let /UNDO put this run back could not be kept.
std::wstring NotUndoableText(unsigned long error);

// Undo: the question first, then what it did.
std::wstring UndoQuestionText();
// The reason a form is not put back: changed since the run, or the system's reason.
std::wstring UndoFailureReason(const FormResult& result);
