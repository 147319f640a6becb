#!/usr/bin/env bash
# Speed of two (or more) builds of Tarvok, measured interleaved in one run so that the load of a
# shared machine falls on all of them alike. Every round runs each measure on every build in
# turn (A, B, A, B, ...):
#   bench   tarvok-tools bench, its `Nodes/second:` line (the positions a profile is trained on)
#   unseen  bench/speed_positions.txt, each searched by the engine over UCI to a fixed depth in a
#           new game with a 16 MB table: nodes of the last `info` line over the wall time from
#           `go` to `bestmove` (positions no profile was trained on)
#   perft   tarvok -perft 6 from the start position and -perft 5 on kiwipete, leaves of every
#           row over the wall time of the run (a monotonic clock)
# and prints, per measure and build, the best and the median of the rounds and their ratios to
# the first build, and the median of the round-by-round ratios (each build against the first
# build's run just before it: on a machine whose speed drifts, the pairs share their moment).
# Node and leaf counts must be the same in every build (the same tree); a difference is
# reported, since a rate of another tree compares nothing.
#
#   bench/compare_speed.sh [-n ROUNDS] [-d DEPTH] [-c CPU] [LABEL=]BUILD_A [LABEL=]BUILD_B ...
#
# BUILD is a build directory or its tarvok-tools (the engine tarvok lies beside it). ROUNDS
# defaults to 10, DEPTH (of the unseen positions) to 10. -c CPU runs every measured program on
# that one processor (taskset), so that no build is moved between processors mid-run.
set -euo pipefail
rounds=10
depth=10
cpu=""
while getopts "n:d:c:" opt; do
    case $opt in
    n) rounds=$OPTARG ;;
    d) depth=$OPTARG ;;
    c) cpu=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || {
    echo "usage: $0 [-n ROUNDS] [-d DEPTH] [-c CPU] [LABEL=]BUILD_A [LABEL=]BUILD_B ..." >&2
    exit 2
}
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }
if [ -n "$cpu" ]; then
    command -v taskset >/dev/null || { echo "-c needs taskset (Debian: util-linux)" >&2; exit 1; }
fi
positions=$(cd "$(dirname "$0")" && pwd)/speed_positions.txt

builds=()
for arg in "$@"; do
    label=${arg%%=*}
    path=${arg#*=}
    [ "$label" = "$arg" ] && label=$path
    [ -d "$path" ] || path=$(dirname "$path")
    path=$(cd "$path" && pwd)
    for program in tarvok tarvok-tools; do
        [ -x "$path/$program" ] || { echo "no $path/$program: build first" >&2; exit 1; }
    done
    builds+=("$label=$path")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[Engine]\nHash=16\n' >"$work/tarvok.ini" # the unseen searches' table, as the bench's
cd "$work"

ROUNDS=$rounds DEPTH=$depth CPU=$cpu POSITIONS=$positions python3 - "${builds[@]}" <<'PY'
import os, re, statistics, subprocess, sys, time

rounds = int(os.environ["ROUNDS"])
depth = int(os.environ["DEPTH"])
fens = [l.strip() for l in open(os.environ["POSITIONS"]) if l.strip() and not l.startswith("#")]
builds = [a.split("=", 1) for a in sys.argv[1:]]
pinned = ["taskset", "-c", os.environ["CPU"]] if os.environ["CPU"] else []
PERFTS = [("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
          ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5)]

def bench(path):
    out = subprocess.run(pinned + [path + "/tarvok-tools", "bench"], capture_output=True, text=True,
                         check=True).stdout
    nodes = int(re.search(r"Total nodes: (\d+)", out).group(1))
    return int(re.search(r"Nodes/second: (\d+)", out).group(1)), nodes

def unseen(path):
    engine = subprocess.Popen(pinned + [path + "/tarvok"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, bufsize=1)
    def send(line):
        engine.stdin.write(line + "\n")
        engine.stdin.flush()
    def until(prefix):
        nodes = 0
        for line in engine.stdout:
            found = re.search(r"\bnodes (\d+)", line)
            if line.startswith("info") and found:
                nodes = int(found.group(1))
            if line.startswith(prefix):
                return nodes
        raise RuntimeError("the engine ended before " + prefix)
    send("uci"); until("uciok")
    total_nodes, seconds = 0, 0.0
    for fen in fens:
        send("ucinewgame"); send("position fen " + fen); send("isready"); until("readyok")
        start = time.monotonic()
        send("go depth %d" % depth)
        total_nodes += until("bestmove")
        seconds += time.monotonic() - start
    send("quit")
    engine.wait()
    return total_nodes / seconds, total_nodes

def perft(path, fen, plies):
    start = time.monotonic()
    out = subprocess.run(pinned + [path + "/tarvok", "-perft", str(plies), "-fen", fen],
                         capture_output=True, text=True, check=False).stdout
    seconds = time.monotonic() - start
    leaves = sum(int(l.split()[1]) for l in out.splitlines()[1:])
    return leaves / seconds, leaves

measures = [("bench nps", bench), ("unseen nps (depth %d)" % depth, unseen)]
measures += [("perft %d %s leaves/s" % (p, "start" if i == 0 else "kiwipete"),
              lambda path, f=f, p=p: perft(path, f, p)) for i, (f, p) in enumerate(PERFTS)]
rates = {(m, b): [] for m, _ in measures for b, _ in builds}
counts = {}
for r in range(rounds):
    for name, run in measures:
        for label, path in builds:
            rate, count = run(path)
            rates[(name, label)].append(rate)
            counts.setdefault((name, label), set()).add(count)
    print("round %d of %d done" % (r + 1, rounds), file=sys.stderr)

print("%d rounds, interleaved%s; ratios are to %s" % (
    rounds, ", on processor " + os.environ["CPU"] if pinned else "", builds[0][0]))
print("%-26s %-24s %12s %12s %7s %7s %7s" % ("measure", "build", "best", "median", "best",
                                            "median", "paired"))
for name, _ in measures:
    base = rates[(name, builds[0][0])]
    for label, _ in builds:
        v = rates[(name, label)]
        paired = statistics.median(x / b for x, b in zip(v, base))
        print("%-26s %-24s %12.0f %12.0f %7.3f %7.3f %7.3f" % (
            name, label, max(v), statistics.median(v), max(v) / max(base),
            statistics.median(v) / statistics.median(base), paired))
        if counts[(name, label)] != counts[(name, builds[0][0])]:
            print("  counts differ: %s %s, %s %s" % (label, sorted(counts[(name, label)]),
                  builds[0][0], sorted(counts[(name, builds[0][0])])))
PY
