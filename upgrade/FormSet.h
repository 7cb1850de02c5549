#pragma once
// The form set's id: one name for exactly these forms with exactly these bytes,
// which a deployment tool compares with the one the release states.
#include "upgrade/FormList.h"

#include <string>

// The id: the lowercase hex SHA-256 of the UTF-8 text with one line per form,
// "<SHA-256 of its bytes>  <file name>\n", the lines in ascending order of the
// names' UTF-8 bytes: what `LC_ALL=C sha256sum -- *.tqf | sha256sum` prints in
// the forms folder. Empty text, with the system's error and the form's name,
// when a form cannot be read or hashed.
struct FormSetId {
    std::wstring id;
    unsigned long error = 0;
    std::wstring unreadableForm;
};
FormSetId FormSetIdOf(const FormList& forms);
