# Installs what testing Tarvok needs when it is missing (Debian/Ubuntu): the compiler, CMake,
# make and GoogleTest. Sourced by scripts/test and scripts/dist, and by scripts/play with
# TARVOK_DEPS_BUILD_ONLY=1 (the build tools alone: a player's first command on a fresh
# machine); building the engine through scripts/build or make needs no GoogleTest and installs
# nothing.

# Installs Debian packages with apt-get (through sudo when not root); false, saying why, when
# that cannot be done here.
tarvok_install() {
    local sudo=""
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "cannot install $*: no apt-get here" >&2
        return 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || {
            echo "cannot install $*: not root and no sudo" >&2
            return 1
        }
        sudo="sudo"
    fi
    echo "installing: $*" >&2
    $sudo apt-get update -qq >&2 &&
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >&2
}

tarvok_need=()
command -v cmake >/dev/null 2>&1 || tarvok_need+=(cmake)
command -v g++ >/dev/null 2>&1 || tarvok_need+=(g++)
command -v make >/dev/null 2>&1 || tarvok_need+=(make)
[ -n "${TARVOK_DEPS_BUILD_ONLY:-}" ] || [ -f /usr/include/gtest/gtest.h ] ||
    tarvok_need+=(libgtest-dev)
if [ ${#tarvok_need[@]} -gt 0 ]; then
    tarvok_install "${tarvok_need[@]}" || true # the build then names what is missing
fi
tarvok_jobs=${TARVOK_JOBS:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
# The node count of the bench, the signature of the engine's search.
TARVOK_BENCH_SIGNATURE=$(sed -n 's/.*BENCH_SIGNATURE = \([0-9]*\);.*/\1/p' \
    tests/endtoend/bench_signature_test.cpp)
