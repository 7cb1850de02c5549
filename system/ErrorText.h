#pragma once
// What went wrong, in words: the program's own errors and the system's.
// The program's own codes have bit 29 set, which Windows leaves to
// applications, so that none is ever taken for one of the system's.
#include <string>

// A file or folder refused because it is a link, another file's second name,
// or reached through a link: never read or written through.
inline constexpr unsigned long kNotAPlainFile = 0x20000000 | 2;
// A journal this program did not write (no digest the account trusts is its
// own): never acted on.
inline constexpr unsigned long kJournalNotTrusted = 0x20000000 | 1;

// The program's own text for its own codes; the system's description of the
// rest (in Chinese where the system has it), without a trailing line break.
std::wstring ErrorText(unsigned long error);
