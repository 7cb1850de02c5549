# 32-bit Windows build of the tests, run under Wine's 32-bit half: the shipped
# build's toolchain with the posix-thread compilers, named on purpose, since
# GoogleTest needs std::mutex, which the win32-thread runtime lacks. The tests
# drive the x86 tree's own program (see SHIPPED_PROGRAM).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_AR i686-w64-mingw32-gcc-ar-posix)
set(CMAKE_RANLIB i686-w64-mingw32-gcc-ranlib-posix)
