#!/usr/bin/env bash
# Compares tarvok's perft node counts with stockfish's "go perft" on a few hundred positions
# reached by random legal moves (reproducible: a fixed seed drives the walks, and stockfish's
# own legal move lists choose among the moves). Every depth of each tarvok table is compared.
# Usage: perft_vs_stockfish.sh BUILD_DIR [POSITIONS] [SEED]
# Exit status: 0 all equal, 1 a difference, 77 skipped (stockfish or python3 missing).
set -euo pipefail
. "$(dirname "$0")/lib/stockfish_referee.sh"
require_engine_and_stockfish "${1:?usage: perft_vs_stockfish.sh BUILD_DIR [POSITIONS] [SEED]}"
positions=${2:-300}
seed=${3:-20240611}
# A small transposition table: each run starts a fresh engine.
open_engine_folder 2

with_referee TARVOK="$build/tarvok" POSITIONS="$positions" SEED="$seed" python3 - <<'PY'
import os, random, subprocess, sys

from stockfish import Stockfish

tarvok = os.environ["TARVOK"]
count = int(os.environ["POSITIONS"])
rng = random.Random(int(os.environ["SEED"]))

roots = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r3k2r/8/8/2pP4/8/8/8/R3K2R w KQkq c6 0 1",
]

def tarvok_rows(fen, depth):
    out = subprocess.run([tarvok, "-perft", str(depth), "-fen", fen], capture_output=True,
                         text=True, timeout=120).stdout
    return [int(l.split()[1]) for l in out.splitlines()[1:]]

sf = Stockfish()
differences = 0
compared = 0
for n in range(count):
    root = roots[n % len(roots)]
    plies = rng.randrange(0, 60)
    moves = []
    fen = root
    for _ in range(plies):
        legal = sf.legal_moves(fen)
        if not legal:
            break
        moves.append(rng.choice(sorted(legal)))
        fen = sf.fen_after(root, moves)
    depth = 5 if n % 25 == 0 else 4
    rows = tarvok_rows(fen, depth)
    expected = [sf.perft(fen, d)[0] for d in range(1, depth + 1)]
    compared += 1
    if rows != expected:
        differences += 1
        print("DIFFERENCE %s\n  tarvok    %s\n  stockfish %s" % (fen, rows, expected))
print("%d positions compared, %d differences" % (compared, differences))
sf.quit()
sys.exit(1 if differences else 0)
PY
