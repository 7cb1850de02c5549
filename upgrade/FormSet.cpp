/*
 * Computes a form set's id by hashing a listing of the forms' names and digests. The overload
 * taking a FormList hashes the files, then hands the digests to the other one, which orders the
 * listing.
 */
#include "upgrade/FormSet.h"

#include "system/Utf8.h"

#include <windows.h>

#include <algorithm>

FormSetId FormSetIdOf(const FormDigests& digests, const Sha256& sha256)
{
    FormSetId result;
    // One line per form, in the order of the names' UTF-8 bytes, as sha256sum's lines take under LC_ALL=C.
    std::vector<std::string> lines;
    for (const auto& [name, digest] : digests)
        lines.push_back(Utf8(name) + '\0' + digest);
    // No file name holds a NUL, and it sorts below every other byte, so whole lines compare by
    // name: "a.tqf" comes before "a.tqf.tqf" whatever their digests are.
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const std::string& line : lines) {
        const std::size_t nameEnd = line.find('\0');
        listing += line.substr(nameEnd + 1) + "  " + line.substr(0, nameEnd) + "\n";
    }
    const Checked<std::string> id = sha256.Hex(listing);
    result.id.assign(id.value.begin(), id.value.end());
    result.error = id.error;
    return result;
}

FormSetId FormSetIdOf(const FormList& forms)
{
    const Sha256 sha256;
    FormDigests digests;
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        Checked<std::string> digest = sha256.HexOfFile(forms.PathOf(i));
        if (!digest.Found())
            return {L"", digest.error, forms.names[i]};
        digests.push_back({forms.names[i], std::move(digest.value)});
    }
    return FormSetIdOf(digests, sha256);
}
