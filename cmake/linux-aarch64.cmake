# Cross-builds the engine for 64-bit ARM Linux (Debian: g++-aarch64-linux-gnu):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
# and runs it on an x86-64 machine with qemu-user: qemu-aarch64 -L /usr/aarch64-linux-gnu PROGRAM
# (a statically linked program needs no -L). CXX, when set, is used instead.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
  find_program(TARVOK_AARCH64_CXX NAMES aarch64-linux-gnu-g++)
  if(TARVOK_AARCH64_CXX)
    set(CMAKE_CXX_COMPILER ${TARVOK_AARCH64_CXX})
  endif()
endif()
