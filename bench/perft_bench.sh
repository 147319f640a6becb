#!/usr/bin/env bash
# Move-generation speed: times `tarvok -perft 6` from the start position and `tarvok -perft 5`
# from the castling / en-passant / promotion test position, and prints the leaves of the deepest
# depth (perft 6 from the start: 119060324) and their rate. The table walks every depth afresh
# (about 4% more moves at depth 6 from the start) and sorts every leaf into captures, checks,
# mates ..., so its rate is below that of `-divide`, which only counts the deepest depth. Where stockfish is installed it runs `go perft` on the
# same positions in the same run and prints the ratio of the two rates.
# Usage: bench/perft_bench.sh [BUILD_DIR]   (default: build)
set -euo pipefail
export PATH="$PATH:/usr/games"
build=$(cd "${1:-build}" && pwd)
[ -x "$build/tarvok" ] || { echo "no $build/tarvok: build first" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Engine]\nHash=2\n' >"$work/tarvok.ini" # perft does not use the table
cd "$work"

TARVOK="$build/tarvok" python3 - <<'PY'
import os, shutil, subprocess, time

tarvok = os.environ["TARVOK"]
cases = [
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
]

def best_of(runs, f):
    return min((f() for _ in range(runs)), key=lambda r: r[1])

def tarvok_perft(fen, depth):
    start = time.perf_counter()
    out = subprocess.run([tarvok, "-perft", str(depth), "-fen", fen], capture_output=True,
                         text=True, check=False).stdout
    elapsed = time.perf_counter() - start
    rows = [int(l.split()[1]) for l in out.splitlines()[1:]]
    return rows[-1], elapsed

def tarvok_divide(fen, depth):
    start = time.perf_counter()
    out = subprocess.run([tarvok, "-divide", str(depth), "-fen", fen], capture_output=True,
                         text=True, check=False).stdout
    elapsed = time.perf_counter() - start
    return sum(int(l.split(":")[1]) for l in out.splitlines()), elapsed

stockfish = shutil.which("stockfish")
sf = None
if stockfish:
    sf = subprocess.Popen([stockfish], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                          bufsize=1)
    def sf_send(line):
        sf.stdin.write(line + "\n")
        sf.stdin.flush()
    def sf_until(prefix):
        while True:
            line = sf.stdout.readline()
            if line.startswith(prefix):
                return line
    sf_send("uci"); sf_until("uciok")
    sf_send("isready"); sf_until("readyok")
    def sf_perft(fen, depth):
        sf_send("position fen " + fen)
        sf_send("isready"); sf_until("readyok")
        start = time.perf_counter()
        sf_send("go perft %d" % depth)
        nodes = int(sf_until("Nodes searched").split(":")[1])
        return nodes, time.perf_counter() - start

print("%-16s %-26s %12s %8s %14s" % ("position", "program", "leaves", "seconds", "leaves/s"))
ratios = []
for name, fen, depth in cases:
    leaves, seconds = best_of(3, lambda: tarvok_perft(fen, depth))
    rate = leaves / seconds
    print("%-16s %-26s %12d %8.3f %14.0f" % (name, "tarvok -perft %d" % depth, leaves, seconds,
                                             rate))
    dleaves, dseconds = best_of(3, lambda: tarvok_divide(fen, depth))
    print("%-16s %-26s %12d %8.3f %14.0f" % ("", "tarvok -divide %d" % depth, dleaves, dseconds,
                                             dleaves / dseconds))
    if sf:
        nodes, sf_seconds = best_of(3, lambda: sf_perft(fen, depth))
        sf_rate = nodes / sf_seconds
        print("%-16s %-26s %12d %8.3f %14.0f" % ("", "stockfish go perft %d" % depth, nodes,
                                                 sf_seconds, sf_rate))
        if nodes != leaves:
            print("  node counts differ: tarvok %d, stockfish %d" % (leaves, nodes))
        ratios.append(rate / sf_rate)
        print("%-16s ratio tarvok/stockfish: %.2f" % ("", rate / sf_rate))
if sf:
    sf_send("quit")
    print("mean ratio tarvok -perft / stockfish go perft: %.2f" % (sum(ratios) / len(ratios)))
else:
    print("stockfish not installed: no comparison")
PY
