#pragma once
// Failures the layers above system/ raise (the window's components, and the
// upgrade for a record it cannot read). Each carries the text the user is shown
// by the standard error report.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return message_; }
    const char* what() const noexcept override;

private:
    std::wstring message_;
};

// A folder or file could not be reached.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::wstring message, unsigned long error = 0)
        : Exception(std::move(message)), error_(error)
    {
    }
    // The system's error code, when the system gave one.
    unsigned long Error() const noexcept { return error_; }

private:
    unsigned long error_;
};

// A registry value could not be read as asked.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};
