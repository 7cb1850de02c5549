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
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const std::string& line : lines) {
        const std::size_t nameEnd = line.find('\0');
        listing += line.substr(nameEnd + 1) + "  " + line.substr(0, nameEnd) + "\n";
    }
    const std::string id = sha256.Hex(listing, result.error);
    result.id.assign(id.begin(), id.end());
    return result;
}

FormSetId FormSetIdOf(const FormList& forms)
{
    const Sha256 sha256;
    FormDigests digests;
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        unsigned long error = 0;
        digests.push_back({forms.names[i], sha256.HexOfFile(forms.PathOf(i), error)});
        if (error != ERROR_SUCCESS)
            return {L"", error, forms.names[i]};
    }
    return FormSetIdOf(digests, sha256);
}
