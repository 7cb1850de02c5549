#include "system/Exceptions.h"

Exception::Exception(std::wstring message) : message_(std::move(message)) {}

const char* Exception::what() const noexcept
{
    return "Exception (the message is wide text: see Message())";
}
