# Installs what building and testing Tarvok needs when it is missing (Debian/Ubuntu).
# Sourced by scripts/play and scripts/test.
tarvok_need=""
command -v cmake >/dev/null 2>&1 || tarvok_need="$tarvok_need cmake"
command -v g++ >/dev/null 2>&1 || tarvok_need="$tarvok_need g++"
command -v make >/dev/null 2>&1 || tarvok_need="$tarvok_need make"
[ -f /usr/include/gtest/gtest.h ] || tarvok_need="$tarvok_need libgtest-dev"
if [ -n "$tarvok_need" ]; then
    echo "installing:$tarvok_need" >&2
    tarvok_sudo=""
    [ "$(id -u)" -ne 0 ] && tarvok_sudo="sudo"
    $tarvok_sudo apt-get update -qq >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $tarvok_sudo apt-get install -y -qq $tarvok_need >&2
fi
tarvok_jobs=${TARVOK_JOBS:-$(nproc 2>/dev/null || echo 2)}
