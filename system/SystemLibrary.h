#pragma once
// Functions of the system's DLLs that not every supported Windows has, found at
// run time so that the program still starts where they are missing (XP).
#include "system/Handles.h"

#include <string>

// Loads a DLL of the system folder by its full path, never from the search path
// (where a planted DLL of the same name could stand). Empty when it is not there.
UniqueModule LoadSystemLibrary(const std::wstring& name);

// Finds a function of a loaded DLL; false, with function null, when it has none.
template <class Function>
bool FindFunction(HMODULE module, const char* name, Function& function)
{
    function = module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    return function != nullptr;
}
