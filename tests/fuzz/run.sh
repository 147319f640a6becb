#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and UndefinedBehavior-
# Sanitizer on) in build-fuzz, and runs every target for SECONDS seconds (default 30), as many
# at a time as there are processor cores. New inputs go to build-fuzz/corpus/<target>, faults
# to build-fuzz/artifacts/; the seed corpora under tests/fuzz/corpus are only read.
# Prints executions and coverage per target; exits non-zero when any target found a fault.
#
#   tests/fuzz/run.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-30}
shift || true

# clang and its runtime libraries (libFuzzer, the sanitizers) when they are missing.
need=""
command -v clang++ >/dev/null 2>&1 || need="$need clang"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v make >/dev/null 2>&1 || need="$need make"
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need="$need libclang-rt-14-dev"
if [ -n "$need" ]; then
    echo "installing:$need" >&2
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $need >&2
fi

jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=$root/build-fuzz
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fen movetext uci xboard book pgn testsuite inifile)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_FUZZ=ON \
    -DTARVOK_BUILD_TESTS=OFF -DTARVOK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz-}" >/dev/null

# The longest input worth trying per target: protocol sessions need room for lines longer than
# the input buffer.
max_len() {
    case $1 in
    uci | xboard) echo 12000 ;;
    fen) echo 512 ;;
    inifile | movetext) echo 2048 ;;
    *) echo 8192 ;;
    esac
}

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
run_target() {
    local target=$1
    local work=$build/corpus/$target
    mkdir -p "$work"
    local dict=()
    [ -f "$root/tests/fuzz/dict/$target.dict" ] && dict=(-dict="$root/tests/fuzz/dict/$target.dict")
    # Standard output of the targets is the engine's; libFuzzer reports on standard error.
    # A fixed FUZZ_SEED makes a run repeatable (the test command sets one); without it every
    # run explores afresh.
    local seed=()
    [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
    "$build/fuzz/fuzz-$target" "${seed[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -max_len="$(max_len "$target")" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
        "${dict[@]}" "$work" "$root/tests/fuzz/corpus/$target" \
        >/dev/null 2>"$build/logs/$target.log"
}
export -f run_target max_len
export build root seconds FUZZ_SEED

rm -f "$build"/artifacts/*
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}' || status=1

printf '%-10s %14s %8s %8s %8s  %s\n' target executions cov ft corpus result
for target in "${targets[@]}"; do
    log=$build/logs/$target.log
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || true)
    ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || true)
    corp=$(echo "$last" | grep -o 'corp: [0-9]*' | grep -o '[0-9]*' || true)
    result=clean
    if ls "$build/artifacts/$target-"* >/dev/null 2>&1 || ! grep -q 'Done [0-9]* runs' "$log"; then
        result="FAULT (see $log)"
        status=1
    fi
    printf '%-10s %14s %8s %8s %8s  %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $status
