#pragma once
// The time, as records and logs read by people and tools in other time zones state it.
#include <string>

// The local time with its offset from UTC: "2026-12-15 16:30:00 +08:00".
std::wstring LocalTimeWithOffset();

// The time in UTC, as ISO 8601 writes it: "2026-12-15T08:30:00Z".
std::wstring UtcTimeIso();
