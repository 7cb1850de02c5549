// Small stand-ins for parts of the C++ runtime that would otherwise bring in
// most of the program's size: the name demangler of the verbose terminate
// handler, and the narrow-string exception classes behind the standard library's
// own failures. Each failure becomes the program's own Exception, which the
// standard error report shows like any other.
#include "platform/Exceptions.h"

#include <cstdlib>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc()
{
    throw std::bad_alloc();
}
void __throw_bad_array_new_length()
{
    throw std::bad_alloc();
}
void __throw_length_error(const char*)
{
    throw Exception(L"内部错误：长度超出范围");
}
void __throw_logic_error(const char*)
{
    throw Exception(L"内部错误：逻辑错误");
}
void __throw_out_of_range(const char*)
{
    throw Exception(L"内部错误：索引超出范围");
}
void __throw_out_of_range_fmt(const char*, ...)
{
    throw Exception(L"内部错误：索引超出范围");
}
void __throw_invalid_argument(const char*)
{
    throw Exception(L"内部错误：参数无效");
}
void __throw_bad_function_call()
{
    throw Exception(L"内部错误：函数为空");
}
} // namespace std
