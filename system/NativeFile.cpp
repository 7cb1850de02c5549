#include "system/NativeFile.h"

#include "system/SystemLibrary.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// The native structures and values, named here: MinGW's headers for XP do not
// all declare them.
struct IoStatus {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
struct NativeName {
    USHORT length, maximumLength;
    PWSTR buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    NativeName* objectName;
    ULONG attributes;
    PVOID securityDescriptor, securityQualityOfService;
};
// FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION share this shape.
struct NameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
};

constexpr ULONG kObjCaseInsensitive = 0x40;
constexpr ULONG kFileDirectoryFile = 0x1, kFileWriteThrough = 0x2, kFileSynchronousIoNonAlert = 0x20,
                kFileNonDirectoryFile = 0x40,
                kFileDeleteOnClose = 0x1000, kFileOpenReparsePoint = 0x200000;
// FILE_BASIC_INFORMATION: times of 0 are left as they are.
struct BasicInformation {
    LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
    ULONG fileAttributes;
};
// FILE_STANDARD_INFORMATION.
struct StandardInformation {
    LARGE_INTEGER allocationSize, endOfFile;
    ULONG numberOfLinks;
    BOOLEAN deletePending, directory;
};

constexpr int kFileBasicInformation = 4, kFileStandardInformation = 5, kFileRenameInformation = 10, kFileLinkInformation = 11, kFileDispositionInformation = 13;
constexpr LONG kStatusObjectNameCollision = static_cast<LONG>(0xC0000035);

using CreateFileCall = LONG(WINAPI*)(PHANDLE, ACCESS_MASK, ObjectAttributes*, IoStatus*, PLARGE_INTEGER, ULONG, ULONG,
                                     ULONG, ULONG, PVOID, ULONG);
using SetInformationCall = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, int);
using QueryInformationCall = SetInformationCall;
using ToDosErrorCall = ULONG(WINAPI*)(LONG);

template <class Function>
Function NativeFunction(const char* name)
{
    Function function = nullptr;
    FindFunction(GetModuleHandleW(L"ntdll.dll"), name, function);
    return function;
}

unsigned long ErrorOf(LONG status)
{
    if (status == 0)
        return ERROR_SUCCESS;
    const ToDosErrorCall toDosError = NativeFunction<ToDosErrorCall>("RtlNtStatusToDosError");
    const unsigned long error = toDosError ? toDosError(status) : ERROR_INVALID_FUNCTION;
    return error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION;
}

// The open file's information of that class, or the system's error.
template <class Information>
Checked<Information> QueryInformation(HANDLE file, int informationClass)
{
    const QueryInformationCall queryInformation = NativeFunction<QueryInformationCall>("NtQueryInformationFile");
    if (!queryInformation)
        return {{}, ERROR_INVALID_FUNCTION};
    Information information{};
    IoStatus status{};
    const unsigned long error =
        ErrorOf(queryInformation(file, &status, &information, sizeof information, informationClass));
    return {error == ERROR_SUCCESS ? information : Information{}, error};
}

// Sets the file's name in the folder by one of the two classes that take one.
unsigned long SetNameInFolder(HANDLE file, HANDLE folder, std::wstring_view name, bool replace, int informationClass)
{
    if (!IsNameInFolder(name))
        return ERROR_INVALID_NAME;
    const SetInformationCall setInformation = NativeFunction<SetInformationCall>("NtSetInformationFile");
    if (!setInformation)
        return ERROR_INVALID_FUNCTION;
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(offsetof(NameInformation, fileName) + nameBytes);
    NameInformation head{};
    head.replaceIfExists = replace ? TRUE : FALSE;
    head.rootDirectory = folder;
    head.fileNameLength = static_cast<ULONG>(nameBytes);
    std::memcpy(buffer.data(), &head, offsetof(NameInformation, fileName));
    std::memcpy(buffer.data() + offsetof(NameInformation, fileName), name.data(), nameBytes);
    IoStatus status{};
    const LONG result =
        setInformation(file, &status, buffer.data(), static_cast<ULONG>(buffer.size()), informationClass);
    return result == kStatusObjectNameCollision ? static_cast<unsigned long>(ERROR_ALREADY_EXISTS) : ErrorOf(result);
}

} // namespace

bool IsNameInFolder(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring_view::npos &&
           name.size() * sizeof(wchar_t) <= 0xFFFF;
}

Checked<UniqueFile> OpenInFolder(HANDLE folder, std::wstring_view name, unsigned long access, unsigned long share,
                                 NativeDisposition disposition, const NativeOpenOptions& options)
{
    if (!IsNameInFolder(name))
        return {{}, ERROR_INVALID_NAME};
    const CreateFileCall createFile = NativeFunction<CreateFileCall>("NtCreateFile");
    if (!createFile)
        return {{}, ERROR_INVALID_FUNCTION};
    NativeName nativeName{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                          static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<PWSTR>(name.data())};
    // Case-insensitive, as every Win32 open of a file is.
    ObjectAttributes objectAttributes{sizeof(ObjectAttributes), folder, &nativeName, kObjCaseInsensitive, nullptr,
                                      nullptr};
    IoStatus status{};
    HANDLE opened = nullptr;
    const LONG result =
        createFile(&opened, access | SYNCHRONIZE, &objectAttributes, &status, nullptr,
                   options.hidden ? FILE_ATTRIBUTE_HIDDEN : options.folder ? 0 : FILE_ATTRIBUTE_NORMAL, share,
                   static_cast<ULONG>(disposition),
                   kFileSynchronousIoNonAlert | (options.folder ? kFileDirectoryFile : kFileNonDirectoryFile) |
                       kFileOpenReparsePoint |
                       (options.writtenThrough ? kFileWriteThrough : 0) |
                       (options.deleteOnClose ? kFileDeleteOnClose : 0),
                   nullptr, 0);
    if (result == kStatusObjectNameCollision)
        return {{}, ERROR_FILE_EXISTS};
    if (result != 0)
        return {{}, ErrorOf(result)};
    return {UniqueFile(opened), ERROR_SUCCESS};
}

unsigned long RenameIntoFolder(HANDLE file, HANDLE folder, std::wstring_view name, bool replace)
{
    return SetNameInFolder(file, folder, name, replace, kFileRenameInformation);
}

unsigned long LinkIntoFolder(HANDLE file, HANDLE folder, std::wstring_view name)
{
    return SetNameInFolder(file, folder, name, false, kFileLinkInformation);
}

unsigned long DeleteWhenClosed(HANDLE file)
{
    const SetInformationCall setInformation = NativeFunction<SetInformationCall>("NtSetInformationFile");
    if (!setInformation)
        return ERROR_INVALID_FUNCTION;
    BOOLEAN deleteFile = TRUE;
    IoStatus status{};
    return ErrorOf(setInformation(file, &status, &deleteFile, sizeof deleteFile, kFileDispositionInformation));
}

Checked<unsigned long> AttributesOf(HANDLE file)
{
    const Checked<BasicInformation> basic = QueryInformation<BasicInformation>(file, kFileBasicInformation);
    return {basic.value.fileAttributes, basic.error};
}

unsigned long SetAttributes(HANDLE file, unsigned long attributes)
{
    const SetInformationCall setInformation = NativeFunction<SetInformationCall>("NtSetInformationFile");
    if (!setInformation)
        return ERROR_INVALID_FUNCTION;
    BasicInformation basic{};
    basic.fileAttributes = attributes;
    IoStatus status{};
    return ErrorOf(setInformation(file, &status, &basic, sizeof basic, kFileBasicInformation));
}

Checked<unsigned long> NamesOf(HANDLE file)
{
    const auto standard = QueryInformation<StandardInformation>(file, kFileStandardInformation);
    return {standard.value.numberOfLinks, standard.error};
}
