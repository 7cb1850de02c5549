#pragma once
// The texts the upgrade run shows the user.
#include <string>
#include <vector>

// One form's result in a run.
struct FormResult {
    std::wstring name;
    unsigned long error; // ERROR_SUCCESS: installed
};

// How many of the forms were installed.
std::size_t InstalledCount(const std::vector<FormResult>& results);
// "共 N 个表格，已安装 K 个，M 个未能安装": the run's counts, for the report and the log.
std::wstring CountsText(const std::vector<FormResult>& results);

std::wstring NotInstalledText();
std::wstring ConfirmationText(const std::wstring& installationFolder);
std::wstring DoneText();
std::wstring NoFormsText(const std::wstring& sourceFolder);
// How many forms were installed, and each that was not with the system's reason;
// a long list is cut, with a count of the rest.
std::wstring FailureText(const std::wstring& targetFolder, const std::vector<FormResult>& results);
