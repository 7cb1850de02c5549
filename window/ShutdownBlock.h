#pragma once
// The reason Windows shows (Vista and later) when a log-off or shutdown waits
// for a window that is in the middle of its work.
#include <windows.h>

#include <string>

// Registers the reason for the window; does nothing where Windows has no such list.
void BlockShutdown(HWND window, const std::wstring& reason);
// Removes it again.
void UnblockShutdown(HWND window);
