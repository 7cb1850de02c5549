/*
 * Matches a name against a mask in one loop, with both put in upper case first so that case does
 * not count.
 */
#include "files/Wildcard.h"

#include <windows.h>

namespace {

std::wstring Upper(std::wstring text)
{
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

bool MatchesMask(const std::wstring& name, const std::wstring& mask)
{
    const std::wstring text = Upper(name);
    const std::wstring pattern = Upper(mask);
    std::size_t t = 0, p = 0;
    std::size_t starAt = std::wstring::npos, resumeAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            resumeAt = t;
        } else if (starAt != std::wstring::npos) {
            // After a mismatch the latest star takes one character more and matching resumes
            // behind it: for "aab" against "*ab" the star ends up holding "a".
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}
