#!/usr/bin/env bash
# Search speed: Tarvok's bench (fixed-depth searches of its bench positions), and in the same
# run two other engines from Debian's packages searching the same positions to a fixed depth
# over UCI, one thread and a 16 MB table each. Node counts are defined differently by every
# engine, so the other figures are a yardstick, not a contest rule.
#
#   bench/search_bench.sh [BUILD_DIR] [TARVOK_DEPTH] [STOCKFISH_DEPTH] [GNUCHESS_DEPTH]
set -euo pipefail

build=${1:-build}
tarvok_depth=${2:-8}
stockfish_depth=${3:-16}
gnuchess_depth=${4:-8}
tools="$build/tarvok-tools"
[ -x "$tools" ] || { echo "no $tools: build first" >&2; exit 1; }

bench_output=$("$tools" bench "$tarvok_depth")
echo "== Tarvok, depth $tarvok_depth"
echo "$bench_output" | tail -3
mapfile -t fens < <(echo "$bench_output" | sed -n 's/^ *[0-9]* nodes *[0-9]*  //p')

# Runs one UCI engine over every bench position: nodes and milliseconds summed from the last
# report of each search.
uci_bench() {
    local name=$1 depth=$2
    shift 2
    coproc ENGINE { "$@"; } 2>/dev/null
    local in=${ENGINE[1]} out=${ENGINE[0]} line nodes time total_nodes=0 total_ms=0
    send() { echo "$1" >&"$in"; }
    wait_for() {
        while IFS= read -r -t 600 line <&"$out"; do
            if [[ $line =~ nodes\ ([0-9]+) ]]; then nodes=${BASH_REMATCH[1]}; fi
            if [[ $line =~ time\ ([0-9]+) ]]; then time=${BASH_REMATCH[1]}; fi
            [[ $line == "$1"* ]] && return 0
        done
        return 1
    }
    send uci
    wait_for uciok
    send "setoption name Threads value 1"
    send "setoption name Hash value 16"
    send isready
    wait_for readyok
    for fen in "${fens[@]}"; do
        nodes=0 time=0
        send ucinewgame
        send "position fen $fen"
        send isready
        wait_for readyok
        send "go depth $depth"
        wait_for bestmove
        total_nodes=$((total_nodes + nodes))
        total_ms=$((total_ms + time))
    done
    send quit
    wait "$ENGINE_PID" 2>/dev/null || true
    echo "== $name, depth $depth"
    echo "Total nodes: $total_nodes"
    echo "Time (ms): $total_ms"
    if [ "$total_ms" -gt 0 ]; then
        echo "Nodes/second: $((total_nodes * 1000 / total_ms))"
    else
        echo "Nodes/second: 0"
    fi
}

if [ -x /usr/games/stockfish ]; then
    uci_bench stockfish "$stockfish_depth" /usr/games/stockfish
else
    echo "== stockfish not installed (apt-get install stockfish)"
fi
if [ -x /usr/games/gnuchess ]; then
    uci_bench gnuchess "$gnuchess_depth" /usr/games/gnuchess --uci
else
    echo "== gnuchess not installed (apt-get install gnuchess)"
fi
