# Cross-builds the engine for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86-64.cmake
# The compiler of the POSIX thread model comes first: the console input runs a thread, and the
# Win32 model of older mingw-w64 releases has no std::thread. CXX, when set, is used instead.
# Natively on Windows (MSYS2's mingw64 or ucrt64 shell) no toolchain file is needed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
  find_program(TARVOK_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++
                                      x86_64-w64-mingw32-clang++)
  if(TARVOK_MINGW_CXX)
    set(CMAKE_CXX_COMPILER ${TARVOK_MINGW_CXX})
  endif()
endif()
