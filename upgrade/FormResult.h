#pragma once
// What became of one form in a run, an undo or a check.
#include <string>
#include <vector>

enum class FormStatus {
    Installed, // the new form was put in place
    Current,   // the target already held the new form's bytes and was left untouched
    Failed,    // it could not be installed; see error
    Outdated,  // a check found the target missing or different
    Unchecked, // a check could not read it; see error
    Restored,  // undo: put back as it was before the last run
    Removed,   // undo: the last run added it, and it is gone again
    Changed,   // undo: changed since the last run, so left alone (a failure)
};

// One form's result in a run or a check.
struct FormResult {
    std::wstring name;
    FormStatus status = FormStatus::Failed;
    unsigned long error = 0; // the system's error, for Failed and Unchecked
    bool inUse = false;      // Failed because another program has it open
    std::wstring heldFile{}; // the file another program has open, when inUse
    // Installed or Current, in a run that keeps the record: the hex SHA-256 of
    // the bytes the run itself wrote or compared equal; empty with the system's
    // error when it could not be made.
    std::string sha256{};
    unsigned long hashError = 0;
};

// How many of the forms have this status.
std::size_t CountOf(const std::vector<FormResult>& results, FormStatus status);
// How many of the forms are where the run wants them: installed or already
// current (a run), restored or removed (an undo).
std::size_t InPlaceCount(const std::vector<FormResult>& results);
