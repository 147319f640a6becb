#!/usr/bin/env bash
# Compares tarvok's Chess960 perft with stockfish's "go perft" (UCI_Chess960 on), every depth of
# each table, with the castling field given both ways: Shredder-FEN (HAha, as stockfish writes
# it) and X-FEN (KQkq for the outermost rook, the file letter for an inner one).
#
# Sets:
#   starts   all 960 start positions to depth 4, every tenth of them (96) and four more to depth 5
#   double   200 double-Chess960 start positions (each side its own array) to depth 4
#   random   200 positions reached by random legal moves from Chess960 starts (castling rights
#            partly kept, partly lost) to depth 4
#   quick    a handful of each, depth 3, for ctest
#   all      starts, double and random
# The start positions are numbered as usual (518 is the standard array); a fixed seed drives the
# double-Chess960 pairs and the random walks, whose moves stockfish's own legal move lists give.
# Usage: chess960_perft_vs_stockfish.sh BUILD_DIR [SET] [SEED]
# Exit status: 0 all equal, 1 a difference, 77 skipped (stockfish or python3 missing).
set -euo pipefail
. "$(dirname "$0")/lib/stockfish_referee.sh"
require_engine_and_stockfish "${1:?usage: chess960_perft_vs_stockfish.sh BUILD_DIR [SET] [SEED]}"
set_name=${2:-quick}
seed=${3:-9600}
open_engine_folder 2

with_referee TARVOK="$build/tarvok" SET="$set_name" SEED="$seed" python3 - <<'PY'
import os, random, subprocess, sys

from chess960 import back_rank, rank_row, start_fen
from stockfish import Stockfish

tarvok = os.environ["TARVOK"]
set_name = os.environ["SET"]
rng = random.Random(int(os.environ["SEED"]))

def x_fen(fen):
    """The same position with the castling field in X-FEN."""
    fields = fen.split(" ")
    ranks = fields[0].split("/")
    rows = {"w": rank_row(ranks[7]), "b": rank_row(ranks[0])}
    out = ""
    for ch in fields[2]:
        if ch == "-":
            out += ch
            continue
        white = ch.isupper()
        line = rows["w" if white else "b"]
        rook, king = ("R", "K") if white else ("r", "k")
        k = line.index(king)
        f = ord(ch.lower()) - ord("a")
        side = range(7, k, -1) if f > k else range(0, k)
        outer = next(i for i in side if line[i] == rook)
        letter = ("k" if f > k else "q") if outer == f else ch.lower()
        out += letter.upper() if white else letter
    fields[2] = out
    return " ".join(fields)

def tarvok_rows(fen, depth):
    out = subprocess.run([tarvok, "-perft", str(depth), "-chess960", "-fen", fen],
                         capture_output=True, text=True, timeout=300).stdout
    return [int(l.split()[1]) for l in out.splitlines()[1:]]

sf = Stockfish(chess960=True)

def random_walk(fen, plies):
    moves = []
    for _ in range(plies):
        legal = sf.legal_moves(fen, moves)
        if not legal:
            break
        moves.append(rng.choice(sorted(legal)))
    return sf.fen_after(fen, moves) if moves else fen

cases = []  # (kind, fen, depth)
def starts(numbers, deep):
    for n in numbers:
        rank = back_rank(n)
        cases.append(("start %d" % n, start_fen(rank, rank), 5 if n in deep else 4))
def doubles(count, depth=4):
    for _ in range(count):
        w, b = rng.randrange(960), rng.randrange(960)
        cases.append(("double %d/%d" % (w, b), start_fen(back_rank(w), back_rank(b)), depth))
def walks(count, depth=4):
    for _ in range(count):
        n = rng.randrange(960)
        rank = back_rank(n)
        plies = rng.randrange(4, 40)
        cases.append(("walk %d+%d" % (n, plies), random_walk(start_fen(rank, rank), plies), depth))

if set_name in ("starts", "all"):
    starts(range(960), set(range(0, 960, 10)) | {1, 518, 959, 191})
if set_name in ("double", "all"):
    doubles(200)
if set_name in ("random", "all"):
    walks(200)
if set_name == "quick":
    for n in (0, 518, 959, 191, 85):
        rank = back_rank(n)
        cases.append(("start %d" % n, start_fen(rank, rank), 3))
    doubles(3, 3)
    walks(6, 3)
if not cases:
    sys.exit("unknown set " + set_name)

mismatches = []
for kind, fen, depth in cases:
    expected = [sf.perft(fen, d)[0] for d in range(1, depth + 1)]
    for form, text in (("shredder", fen), ("x-fen", x_fen(fen))):
        rows = tarvok_rows(text, depth)
        if rows != expected:
            mismatches.append((kind, form, text, rows, expected))
print("%-6s positions %d (each in Shredder-FEN and X-FEN), depth 4: %d, depth 5: %d, "
      "mismatches %d" % (set_name, len(cases), sum(1 for c in cases if c[2] == 4),
                         sum(1 for c in cases if c[2] == 5), len(mismatches)))
for kind, form, text, rows, expected in mismatches:
    print("MISMATCH %s (%s) %s\n  tarvok    %s\n  stockfish %s" % (kind, form, text, rows,
                                                                   expected))
sf.quit()
sys.exit(1 if mismatches else 0)
PY
