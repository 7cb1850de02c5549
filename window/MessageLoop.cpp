#include "window/MessageLoop.h"

namespace {

// A quit taken from the queue while work went on: the loop that owns the queue
// ends on it once the work is done. Posting it again at once would hand it to
// the next modal box, which would end unread, and wake every wait at once.
bool quitPending = false;

void Dispatch(HWND dialog, MSG& message)
{
    if (dialog && IsDialogMessageW(dialog, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

bool HandleNextMessage(HWND dialog)
{
    if (quitPending)
        return false;
    MSG message{};
    if (GetMessageW(&message, nullptr, 0, 0) <= 0)
        return false;
    Dispatch(dialog, message);
    return true;
}

void ProcessMessages(HWND dialog)
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitPending = true;
            continue;
        }
        Dispatch(dialog, message);
    }
}

void ProcessMessagesFor(HWND dialog, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (DWORD waited = 0; waited < milliseconds; waited = GetTickCount() - start) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - waited, QS_ALLINPUT);
        ProcessMessages(dialog);
    }
}

void ProcessMessagesUntil(HWND dialog, HANDLE object)
{
    while (MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        ProcessMessages(dialog);
}

void DiscardInput()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        ;
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
        ;
    while (PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_REMOVE))
        ;
}
