#!/usr/bin/env python3
"""Endgame openings of five and six pieces for a match with and without the tables.

    bench/endgame_openings.py [--count 200] [--seed 1] > endgames.epd

Random legal positions (kings, one or two pieces and up to two pawns a side, no pawn on its
first two ranks' far side), kept when stockfish at depth 10, without tables, scores them within
1.5 pawns and finds no mate: endings still to be played, which captures turn into 3-4-piece
positions the tables hold.
"""
import argparse
import random

import syzygy_compare as sc
from uciengine import UciEngine

PIECES = "QRBN"


def position(rng):
    while True:
        men = ["K", "k"]
        for white in (True, False):
            side = rng.sample(PIECES, 1) + ([rng.choice(PIECES)] if rng.random() < 0.3 else [])
            side += ["P"] * rng.choice([0, 1, 1, 2])
            men += [m if white else m.lower() for m in side]
        if not 5 <= len(men) <= 6:
            continue
        board = dict(zip(rng.sample(range(64), len(men)), men))
        white_to_move = rng.random() < 0.5
        if sc.legal(board, white_to_move):
            return sc.fen_of(board, white_to_move)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    sf = UciEngine(["/usr/games/stockfish"])
    kept = 0
    while kept < args.count:
        fen = position(rng)
        (kind, value), moves = sf.search_score(fen, 10)
        if kind == "cp" and abs(value) <= 150 and moves:
            print(" ".join(fen.split()[:4]) + ' hmvc 0; fmvn 1;')
            kept += 1


if __name__ == "__main__":
    main()
