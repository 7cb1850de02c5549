#pragma once
// The thread's message queue: waiting for messages, handling those that are
// there while work goes on, and throwing away input that came too early.
#include <windows.h>

// Waits for the next message and handles it; Tab and the arrow keys move between
// the dialog window's controls. False once the quit message comes, or once one
// came while work handled the waiting messages.
bool HandleNextMessage(HWND dialog);

// Handles every message already waiting, without waiting for more. A quit
// message is kept for the loop that owns the queue, which ends on it when the
// work is done; boxes shown meanwhile are not ended by it.
void ProcessMessages(HWND dialog);

// Handles messages as they come, for the given time.
void ProcessMessagesFor(HWND dialog, DWORD milliseconds);

// Handles messages as they come until the object (a process) is signalled.
void ProcessMessagesUntil(HWND dialog, HANDLE object);

// Removes the keystrokes and mouse clicks that are waiting, so none of them
// answers a box that appears after them.
void DiscardInput();
