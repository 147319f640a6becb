# Builds Tarvok through CMake (scripts/build does the work; see there and the README).
#
#   make                    the engine, profile-guided (clang when installed), in build-pgo-*/
#   make EXE=PATH           the same, and the engine copied to PATH (OpenBench's convention)
#   make CXX=g++            another compiler (also CXX=... make)
#   make PGO=off            the ordinary build (in build/ with the default compiler)
#   make ARCH=x86-64-v3     for processors with AVX2 and BMI2 (the default runs on any x86-64
#                           with popcount)
#   make test               every test (scripts/test, on the ordinary build in build/)
#   make clean              remove every build directory
#
# A plain `CXX` is make's own default (g++), not a choice: only a CXX given on the command line
# or in the environment is passed on.
ifneq ($(origin CXX),default)
  BUILD_CXX := $(if $(CXX),CXX='$(CXX)')
endif

# cmake --build runs make again: without this it announces every directory it enters.
MAKEFLAGS += --no-print-directory

.PHONY: all test clean
all:
	@$(BUILD_CXX) TARVOK_PGO='$(PGO)' TARVOK_ARCH='$(ARCH)' TARVOK_EXE='$(if $(EXE),$(abspath $(EXE)))' \
	    scripts/build >/dev/null

test:
	scripts/test

clean:
	rm -rf build build-*
