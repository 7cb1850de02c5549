#pragma once
// The text the standard error report shows for the failure being handled.
#include <string>

// Call it only inside a catch block: an Exception's own message, a standard
// exception's text, or what is known of anything else.
std::wstring CurrentFailureMessage() noexcept;
