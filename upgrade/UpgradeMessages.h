#pragma once
// The texts the upgrade run shows the user.
#include <string>
#include <vector>

struct FailedForm {
    std::wstring name;
    unsigned long error;
};

std::wstring NotInstalledText();
std::wstring ConfirmationText(const std::wstring& installationFolder);
std::wstring DoneText();
std::wstring NoFormsText(const std::wstring& sourceFolder);
// How many forms were installed, and each that was not with the system's reason;
// a long list is cut, with a count of the rest.
std::wstring FailureText(const std::wstring& targetFolder, int formCount, const std::vector<FailedForm>& failures);
