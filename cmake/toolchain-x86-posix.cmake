# 32-bit Windows (PE32) with the posix thread model: only for the Windows
# GoogleTest suite of the x86 build, which GoogleTest needs (the installer
# itself is built with the win32 thread model).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-x86.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
unset(QV_GOOGLETEST_TOOLCHAIN)
