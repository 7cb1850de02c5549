#include "upgrade/FormSet.h"

#include "system/Sha256.h"
#include "system/Utf8.h"

#include <windows.h>

#include <algorithm>
#include <vector>

FormSetId FormSetIdOf(const FormList& forms)
{
    FormSetId result;
    // One line per form, in the order of the names' UTF-8 bytes, as sha256sum's lines take under LC_ALL=C.
    const Sha256 sha256;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < forms.names.size(); ++i) {
        const std::string digest = sha256.HexOfFile(forms.PathOf(i), result.error);
        if (result.error != ERROR_SUCCESS) {
            result.unreadableForm = forms.names[i];
            return result;
        }
        lines.push_back(Utf8(forms.names[i]) + '\0' + digest);
    }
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
