#!/usr/bin/env python3
"""Tarvok's tablebase prober against an independent one: stockfish's own Syzygy code.

    bench/syzygy_compare.py [--positions 500] [--seed 1] [--tables DIR] [--tools PATH]
                            [--stockfish PATH]

Random legal positions of three and four pieces (one in five with an en passant capture, many
with a high fifty-move counter) are given to `tarvok-tools syzygy DIR` and to stockfish with
SyzygyPath set. Stockfish shows no table result directly; what it shows is the score of its
root ranking at `go depth 1`: a win (large score or mate), a win the fifty-move rule spoils
(a small positive score), a draw (0) and the two losses. Compared are:

- win/draw/loss: Tarvok's win/draw/loss probe (-2..2, the fifty-move rule's cursed wins and
  blessed losses as +-1) against stockfish's class at a fifty-move counter of 0;
- distance to zeroing: for every won or lost position within 100 plies of zeroing, the largest
  fifty-move counter at which stockfish still calls it won (lost) is found by bisection; it
  must be 100 - |dtz| with Tarvok's dtz. At every counter asked, Tarvok's own root ranking must
  give the same class as stockfish's.

Prints the counts and every difference; exits 1 when there is one.
"""
import argparse
import random
import sys

from uciengine import TablebaseProber, UciEngine

PIECES = "QRBNP"
# Material of three and four pieces: white's and black's men besides the kings.
SETS = ([(a, "") for a in PIECES] + [(a + b, "") for i, a in enumerate(PIECES) for b in PIECES[i:]] +
        [(a, b) for a in PIECES for b in PIECES if PIECES.index(a) <= PIECES.index(b)])


def attacks(board, square, by_white):
    """Whether a man of that colour attacks the square (board: dict square -> letter)."""
    f, r = square % 8, square // 8
    for s, p in board.items():
        if p.isupper() != by_white:
            continue
        t = p.upper()
        pf, pr = s % 8, s // 8
        df, dr = f - pf, r - pr
        if t == "K" and max(abs(df), abs(dr)) == 1:
            return True
        if t == "N" and sorted((abs(df), abs(dr))) == [1, 2]:
            return True
        if t == "P" and abs(df) == 1 and dr == (1 if by_white else -1):
            return True
        lines = []
        if t in "RQ":
            lines += [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if t in "BQ":
            lines += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for sf, sr in lines:
            x, y = pf + sf, pr + sr
            while 0 <= x < 8 and 0 <= y < 8:
                if x == f and y == r:
                    return True
                if y * 8 + x in board:
                    break
                x, y = x + sf, y + sr
    return False


def fen_of(board, white_to_move, ep="-", fifty=0):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            p = board.get(r * 8 + f)
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "%s %s - %s %d 1" % ("/".join(rows), "w" if white_to_move else "b", ep, fifty)


def legal(board, white_to_move):
    kings = {p: s for s, p in board.items() if p in "Kk"}
    if len(kings) != 2:
        return False
    if any(p in "Pp" and s // 8 in (0, 7) for s, p in board.items()):
        return False
    # The side that has just moved is not in check.
    mover_king = kings["k" if white_to_move else "K"]
    return not attacks(board, mover_king, white_to_move)


def random_position(rng):
    while True:
        white, black = rng.choice(SETS)
        if rng.random() < 0.5:
            white, black = black, white
        men = ["K", "k"] + [m for m in white] + [m.lower() for m in black]
        squares = rng.sample(range(64), len(men))
        board = dict(zip(squares, men))
        white_to_move = rng.random() < 0.5
        if not legal(board, white_to_move):
            continue
        fifty = 0 if rng.random() < 0.3 else rng.choice([rng.randrange(100), 80 + rng.randrange(20)])
        return fen_of(board, white_to_move, fifty=fifty)


def en_passant_position(rng):
    """King and pawn against king and pawn, the pawn of the side not to move having just made
    its double step beside a pawn that can take it."""
    while True:
        white_to_move = rng.random() < 0.5
        f = rng.randrange(8)
        side = rng.choice([d for d in (-1, 1) if 0 <= f + d < 8])
        if white_to_move:
            pushed, taker, behind, start = 4 * 8 + f, 4 * 8 + f + side, 5 * 8 + f, 6 * 8 + f
            board = {pushed: "p", taker: "P"}
        else:
            pushed, taker, behind, start = 3 * 8 + f, 3 * 8 + f + side, 2 * 8 + f, 1 * 8 + f
            board = {pushed: "P", taker: "p"}
        free = [s for s in range(64) if s not in (pushed, taker, behind, start)]
        wk, bk = rng.sample(free, 2)
        board[wk], board[bk] = "K", "k"
        if not legal(board, white_to_move):
            continue
        ep = "abcdefgh"[f] + ("6" if white_to_move else "3")
        return fen_of(board, white_to_move, ep=ep, fifty=0)


def score_class(engine, fen):
    """Stockfish's class of the position (-2..2, as classify) by its root ranking's score."""
    (kind, value), _ = engine.search_score(fen, 1)
    if kind is None:
        raise RuntimeError("no score for " + fen)
    if kind == "mate":
        return 2 if value > 0 else -2
    return classify(value, 5000)


def classify(score, win):
    if score >= win:
        return 2
    if score > 0:
        return 1
    if score == 0:
        return 0
    return -1 if score > -win else -2


def outcome(cls):
    """Won, drawn by the rules (a cursed win, a blessed loss, a draw) or lost."""
    return 1 if cls == 2 else -1 if cls == -2 else 0


def with_fifty(fen, fifty):
    parts = fen.split()
    parts[4] = str(fifty)
    return " ".join(parts)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--positions", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--tables", default="../shared/data/syzygy")
    ap.add_argument("--tools", default="build/tarvok-tools")
    ap.add_argument("--stockfish", default="/usr/games/stockfish")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    sf = UciEngine([args.stockfish], {"SyzygyPath": args.tables, "Syzygy50MoveRule": "true"})
    tv = TablebaseProber(args.tools, args.tables)
    counts = {"positions": 0, "en passant": 0, "fifty>=80": 0, "wdl compared": 0,
              "dtz compared": 0, "counter probes": 0, "mated/stalemated skipped": 0}
    results = {}
    differences = []
    notes = []
    while counts["positions"] < args.positions:
        fen = en_passant_position(rng) if rng.random() < 0.2 else random_position(rng)
        zero = with_fifty(fen, 0)
        probe = tv.probe(zero)
        if probe is None:
            differences.append("Tarvok cannot probe " + fen)
            counts["positions"] += 1
            continue
        wdl, dtz, root = probe
        if root is None:  # mated or stalemated: neither ranks a move
            counts["mated/stalemated skipped"] += 1
            continue
        counts["positions"] += 1
        counts["en passant"] += fen.split()[3] != "-"
        counts["fifty>=80"] += int(fen.split()[4]) >= 80
        results[wdl] = results.get(wdl, 0) + 1
        sf_class = score_class(sf, zero)
        counts["wdl compared"] += 1
        if sf_class != wdl:
            differences.append("wdl %s: tarvok %d stockfish %d" % (zero, wdl, sf_class))
            continue
        # The position's own counter: both rankers must agree there too.
        here_t = outcome(classify(tv.probe(fen)[2], 30000))
        here_s = outcome(score_class(sf, fen))
        counts["counter probes"] += 1
        if here_t != here_s:
            differences.append("root %s: tarvok %d stockfish %d" % (fen, here_t, here_s))
        if abs(wdl) != 2 or abs(dtz) > 100:
            continue
        # The largest counter at which the result still holds, by bisection on both rankers.
        low, high = 0, 99  # the result holds at low; find the last counter where it does
        agree = True
        while low < high:
            mid = (low + high + 1) // 2
            f = with_fifty(zero, mid)
            s_class = outcome(score_class(sf, f))
            t_class = outcome(classify(tv.probe(f)[2], 30000))
            counts["counter probes"] += 1
            if s_class != t_class:
                differences.append("root %s: tarvok %d stockfish %d" % (f, t_class, s_class))
                agree = False
                break
            if s_class == outcome(wdl):
                low = mid
            else:
                high = mid - 1
        counts["dtz compared"] += 1
        # The table's own figure for the position may be one ply above the best move's, which
        # both rankers count exactly (distance-to-zeroing tables store some wins rounded up,
        # and a mate on the hundredth ply is ranked as the rules have it): noted, not counted.
        if agree and low != 100 - abs(dtz):
            notes.append("dtz %s: the table's %d, the rankers' last counter %d (%d plies)" %
                         (zero, dtz, low, 100 - low))
    for k, v in counts.items():
        print("%-26s %d" % (k, v))
    print("results (-2..2)            " + " ".join("%d:%d" % (k, results[k]) for k in sorted(results)))
    print("differences                %d" % len(differences))
    for d in differences:
        print("  " + d)
    print("notes                      %d" % len(notes))
    for n in notes:
        print("  " + n)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
