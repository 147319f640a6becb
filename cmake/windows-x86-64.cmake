# Cross-builds the engine for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86-64.cmake
# The compiler of the POSIX thread model comes first: the console input runs a thread, and the
# Win32 model of older mingw-w64 releases has no std::thread. CXX, when set, is used instead.
# CXX=clang++ (the system's clang, not a mingw-w64 one) compiles for Windows through mingw-w64's
# headers and C++ library and links with lld: that is what scripts/build chooses, since its
# engine is the faster one under wine (the mingw-w64 g++'s is about 10 % slower than it).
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

set(_tarvok_cxx "${CMAKE_CXX_COMPILER}")
if(NOT _tarvok_cxx AND DEFINED ENV{CXX})
  set(_tarvok_cxx "$ENV{CXX}")
endif()
get_filename_component(_tarvok_cxx_name "${_tarvok_cxx}" NAME)
if(_tarvok_cxx_name MATCHES "^clang\\+\\+")
  # The C++ library of the mingw-w64 g++ of the POSIX thread model (Debian installs it as
  # /usr/lib/gcc/x86_64-w64-mingw32/VERSION-posix, a version clang does not find by itself).
  file(GLOB _tarvok_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
  if(NOT _tarvok_gcc_dirs)
    message(FATAL_ERROR "clang++ for Windows needs mingw-w64's g++ (Debian: g++-mingw-w64-x86-64)")
  endif()
  list(SORT _tarvok_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
  list(GET _tarvok_gcc_dirs 0 _tarvok_gcc)
  set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
  set(CMAKE_SYSROOT_COMPILE /usr/x86_64-w64-mingw32)
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${_tarvok_gcc}/include/c++ -isystem ${_tarvok_gcc}/include/c++/x86_64-w64-mingw32 -isystem ${_tarvok_gcc}/include/c++/backward")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${_tarvok_gcc}")
endif()
