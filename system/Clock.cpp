/*
 * Turns the system clock into fixed-width text, local with its offset or UTC; both go through one
 * formatter, whose patterns take year to second in that order.
 */
#include "system/Clock.h"

#include <windows.h>

namespace {

std::wstring Format(const wchar_t* pattern, const SYSTEMTIME& time)
{
    wchar_t text[32]{};
    wsprintfW(text, pattern, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    return text;
}

// Minutes east of UTC now, daylight saving time included.
int UtcOffsetMinutes()
{
    TIME_ZONE_INFORMATION zone{};
    switch (GetTimeZoneInformation(&zone)) {
    // Bias is UTC minus local time, so the sign is turned: -480 becomes 480, eight hours east.
    case TIME_ZONE_ID_STANDARD: return -static_cast<int>(zone.Bias + zone.StandardBias);
    case TIME_ZONE_ID_DAYLIGHT: return -static_cast<int>(zone.Bias + zone.DaylightBias);
    case TIME_ZONE_ID_UNKNOWN: return -static_cast<int>(zone.Bias);
    }
    return 0;
}

} // namespace

std::wstring LocalTimeWithOffset()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const int offset = UtcOffsetMinutes();
    // The sign is split off before dividing: -210 gives 3 and 30, written -03:30.
    const int minutes = offset < 0 ? -offset : offset;
    wchar_t zone[16]{};
    wsprintfW(zone, L" %c%02d:%02d", offset < 0 ? L'-' : L'+', minutes / 60, minutes % 60);
    return Format(L"%04u-%02u-%02u %02u:%02u:%02u", now) + zone;
}

std::wstring UtcTimeIso()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return Format(L"%04u-%02u-%02uT%02u:%02u:%02uZ", now);
}
