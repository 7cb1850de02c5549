#pragma once
// The form set's id: one name for exactly these forms with exactly these bytes,
// which a deployment tool compares with the one the release states.
#include "system/Sha256.h"
#include "upgrade/FormList.h"

#include <string>
#include <utility>
#include <vector>

// The id: the lowercase hex SHA-256 of the UTF-8 text with one line per form,
// "<SHA-256 of its bytes>  <file name>\n", the lines in ascending order of the
// names' UTF-8 bytes: what `sha256sum -- *.tqf | sha256sum` prints in the forms
// folder when the shell lists the names in byte order (LC_ALL=C). Empty text,
// with the system's error and the form's name, when a form cannot be read or hashed.
struct FormSetId {
    std::wstring id;
    unsigned long error = 0;
    std::wstring unreadableForm;
};

// Each form's name and the hex SHA-256 of its bytes.
using FormDigests = std::vector<std::pair<std::wstring, std::string>>;

// The id of forms whose digests are known already.
FormSetId FormSetIdOf(const FormDigests& digests, const Sha256& sha256);

// The id of the forms as they lie in their folder, each read once.
FormSetId FormSetIdOf(const FormList& forms);
