#pragma once
// Copying a file over another without ever losing the old one.
#include <string>

// Copies source to target, replacing an existing target in one step. The copy
// is written to a temporary file beside the target and flushed to disk first;
// on any failure the temporary file is removed and the old target is left as
// it was. Returns ERROR_SUCCESS or the Win32 error code of the failure.
unsigned long CopyFileSafely(const std::wstring& source, const std::wstring& target);
