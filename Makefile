# Builds Tarvok through CMake (scripts/build does the work; see there and the README).
#
#   make                    the engine, profile-guided (clang when installed), in build-pgo-*/
#   make EXE=PATH           the same, and the engine copied to PATH (OpenBench's convention)
#   make CXX=g++            another compiler (also CXX=... make; CC=gcc-12 means g++-12)
#   make PGO=off            the ordinary build (in build/ with the default compiler)
#   make ARCH=x86-64-v3     for processors with AVX2 and BMI2 (the default runs on any x86-64
#                           with popcount)
#   make test               every test (scripts/test, on the ordinary build in build/)
#   make dist               the release files in dist/ (scripts/dist: Linux x86-64 and aarch64,
#                           Windows x86-64, each static; installs the cross compilers)
#   make web                the engine for the browser and the page around it, in
#                           build-web/site (scripts/web: Debian's emscripten, npm)
#   make clean              remove every build directory
#
# A plain `CXX` or `CC` is make's own default (g++, cc), not a choice: only one given on the
# command line or in the environment is passed on.
ifneq ($(origin CXX),default)
  BUILD_CXX := $(if $(CXX),CXX='$(CXX)')
endif
ifneq ($(origin CC),default)
  BUILD_CXX += $(if $(CC),CC='$(CC)')
endif

# Building needs CMake and a C++ compiler: when one is missing, make says so in one line (its
# own, with status 2) before anything starts.
ifneq ($(filter-out test dist clean,$(or $(MAKECMDGOALS),all)),)
  ifeq ($(shell command -v cmake 2>/dev/null),)
    $(error cmake is missing: install CMake (3.16 or newer))
  endif
  ifeq ($(if $(BUILD_CXX),x,$(shell command -v c++ g++ clang++ 2>/dev/null)),)
    $(error a C++ compiler is missing: install g++ or clang++ (C++17), or set CXX)
  endif
endif

# cmake --build runs make again: without this it announces every directory it enters.
MAKEFLAGS += --no-print-directory

.PHONY: all test dist web clean
all:
	@$(BUILD_CXX) TARVOK_PGO='$(PGO)' TARVOK_ARCH='$(ARCH)' TARVOK_EXE='$(if $(EXE),$(abspath $(EXE)))' \
	    scripts/build >/dev/null

test:
	scripts/test

dist:
	@scripts/dist

web:
	@TARVOK_QUIET=1 scripts/web

clean:
	rm -rf build build-* dist
