/*
 * Joins, formats and compares wide strings, with no state shared between the functions.
 */
#include "system/Text.h"

#include <windows.h>

std::wstring Concat(std::initializer_list<std::wstring_view> parts)
{
    std::size_t length = 0;
    for (const std::wstring_view part : parts)
        length += part.size();
    std::wstring text;
    text.reserve(length);
    for (const std::wstring_view part : parts)
        text += part;
    return text;
}

std::wstring DecimalText(long value)
{
    // The longest value, -2147483648, takes 11 characters and a NUL, so 16 are enough.
    wchar_t digits[16]{};
    wsprintfW(digits, L"%ld", value);
    return digits;
}

bool SameCaseless(std::wstring_view a, std::wstring_view b)
{
    // Lengths are passed, so neither view needs a terminating NUL; a failed comparison counts as
    // different.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}
