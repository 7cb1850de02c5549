/*
 * Supplies the default pause, which blocks the calling thread; subclasses may override it.
 */
#include "system/CopyObserver.h"

#include <windows.h>

void CopyObserver::Pause(unsigned long milliseconds)
{
    Sleep(milliseconds);
}
