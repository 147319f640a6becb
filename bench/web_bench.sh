#!/usr/bin/env bash
# The engine in a browser tab against the console program on the same machine: bench speed of
# both browser builds and of the console program, the threaded build at 1, 2 and 4 threads, and
# the browser's memory at Hash 16, 64 and the tab's cap. Builds the page first (scripts/web)
# and the console program when build/ has none.
#   bench/web_bench.sh        (TARVOK_WEB_SEARCH_MS: each threaded search's time, default 5000)
set -euo pipefail
cd "$(dirname "$0")/.."
TARVOK_QUIET=1 scripts/web 2>/dev/null
[ -x build/tarvok-tools ] || { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build -j "${TARVOK_JOBS:-4}" >/dev/null; }
echo "native   bench: $(build/tarvok-tools bench 2>&1 | sed -n 's/^Nodes\/second: //p') nps"
node web/test/measure.mjs build-web/site
