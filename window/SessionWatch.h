#pragma once
// A run without a window still hears the system end the session: a hidden
// top-level window answers its question (never refusing it) and remembers it.
#include "system/Handles.h"

class SessionWatch {
public:
    SessionWatch();
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // Waits the given time, answering the system meanwhile; returns at once once
    // the session is ending.
    void Wait(unsigned long milliseconds);
    bool SessionEnding() const { return ending_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UniqueWindow window_;
    bool ending_ = false;
};
