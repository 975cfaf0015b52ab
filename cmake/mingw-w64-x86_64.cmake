# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (POSIX thread model, which
# std::thread and std::jthread need). ZELVO_WINDOWS_PREFIX names the folder with the cross-built
# Qt and libraries (scripts/windows/build-deps.sh); it is searched before the compiler's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT ZELVO_WINDOWS_PREFIX AND DEFINED ENV{ZELVO_WINDOWS_PREFIX})
  set(ZELVO_WINDOWS_PREFIX $ENV{ZELVO_WINDOWS_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${ZELVO_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
