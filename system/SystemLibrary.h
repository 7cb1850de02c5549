#pragma once
// The system's DLLs, only ever from the system folder: a DLL planted beside the
// program (a Downloads folder, a share others can write) must never be loaded
// in place of one, and functions that not every supported Windows has are
// found at run time so that the program still starts where they are missing (XP).
#include "system/Handles.h"

#include <string>

// Limits where DLLs asked for by name are searched to the system folder where
// Windows can (7 with its update, and later); called first thing, before any
// window is made. The DLLs the common controls and the theme would ask for by
// name later are loaded now, comctl32 from the manifest's assembly and the
// others from the system folder, so that those requests find them loaded
// wherever the search cannot be limited (XP, Vista) or a request goes past it.
void LimitDllSearchToSystemFolder();

// Run with an administrator's rights, has Windows no longer follow junctions and
// symbolic links that non-administrators made (RedirectionGuard, Windows 10
// 22H2 and 11; found at run time, nothing elsewhere): the program may run as
// SYSTEM in a host folder every user can change.
void EnforceRedirectionTrust();

// Loads a DLL of the system folder by its full path, never from the search path
// (where a planted DLL of the same name could stand); its own dependencies are
// looked for in the system folder too. Empty when it is not there.
UniqueModule LoadSystemLibrary(const std::wstring& name);

// Loads a DLL that the program's manifest maps to one of the system's
// side-by-side assemblies (comctl32 to the themed version 6 common controls)
// from that assembly; where the active manifest does not map the name, the
// system folder's copy, as LoadSystemLibrary.
UniqueModule LoadAssemblyLibrary(const std::wstring& name);

// Finds a function of a loaded DLL; false, with function null, when it has none.
template <class Function>
bool FindFunction(HMODULE module, const char* name, Function& function)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    return function != nullptr;
}
