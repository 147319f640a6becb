#!/usr/bin/env python3
"""Tarvok playing 3-4-piece endings out against stockfish, with and without its tables.

    bench/endgame_play.py --tarvok build/tarvok --tables ../shared/data/syzygy \
        [--won 100] [--drawn 100] [--movetime 1000] [--seed 1] [--no-tables] [--jobs 3]

Positions are drawn at random and sorted by `tarvok-tools syzygy`: won ones (Tarvok, the side to
move, wins) and drawn ones in which Tarvok has the smaller material (so that it is the side that
can lose). Tarvok (SyzygyPath set, or not with --no-tables) plays them out against stockfish
without tables, both at a fixed time a move. A game ends in mate, stalemate, a threefold
repetition, too little material to mate, or when the fifty-move counter reaches 100. Prints
each side's results: every win must be converted within the fifty-move rule and no draw lost.
"""
import argparse
import concurrent.futures
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import syzygy_compare as sc  # noqa: E402
from uciengine import TablebaseProber, UciEngine, position_command  # noqa: E402

VALUE = {"Q": 9, "R": 5, "B": 3, "N": 3, "P": 1, "K": 0}


def material(fen, white):
    return sum(VALUE[c.upper()] for c in fen.split()[0] if c.isalpha() and c.isupper() == white)


def referee_state(ref, fen, moves):
    """The position after the moves as stockfish sees it: FEN, in check, legal move count."""
    ref.send(position_command(fen, moves))
    ref.send("d")
    lines = ref.wait("Checkers")
    now = [l[5:] for l in lines if l.startswith("Fen: ")][0]
    check = lines[-1].split(":", 1)[1].strip() != ""
    ref.send("go perft 1")
    legal = int(ref.wait("Nodes searched")[-1].split(":")[1])
    return now, check, legal


def dead(fen):
    men = sorted(c for c in fen.split()[0] if c.isalpha() and c not in "Kk")
    return len(men) == 0 or (len(men) == 1 and men[0] in "BNbn")


def play(job):
    fen, tarvok_cmd, tables, movetime = job
    tarvok = UciEngine([tarvok_cmd], {"SyzygyPath": tables} if tables else {})
    sf = UciEngine(["/usr/games/stockfish"], {"Threads": 1, "Hash": 16})
    ref = UciEngine(["/usr/games/stockfish"])
    tarvok_white = fen.split()[1] == "w"
    moves, seen = [], {}
    result = None
    try:
        while result is None:
            now, check, legal = referee_state(ref, fen, moves)
            white_to_move = now.split()[1] == "w"
            if legal == 0:
                result = ("loss" if white_to_move == tarvok_white else "win") if check else "draw"
                break
            key = " ".join(now.split()[:4])
            seen[key] = seen.get(key, 0) + 1
            if seen[key] >= 3 or dead(now) or int(now.split()[4]) >= 100:
                result = "draw"
                break
            engine = tarvok if white_to_move == tarvok_white else sf
            moves.append(engine.best(fen, moves, movetime))
    finally:
        for e in (tarvok, sf, ref):
            e.quit()
    return fen, result, len(moves)


def positions(tools, tables, won, drawn, seed):
    rng = random.Random(seed)
    tv = TablebaseProber(tools, tables)
    wins, draws = [], []
    while len(wins) < won or len(draws) < drawn:
        fen = sc.random_position(rng)
        fen = sc.with_fifty(fen, 0)
        probe = tv.probe(fen)
        if probe is None or probe[2] is None:
            continue
        wdl, dtz, _ = probe
        white = fen.split()[1] == "w"
        mine, theirs = material(fen, white), material(fen, not white)
        # A win worth playing: not one capture or mate away.
        if wdl == 2 and abs(dtz) >= 4 and len(wins) < won:
            wins.append(fen)
        # A draw Tarvok could lose: the opponent has more, and mating material.
        elif wdl == 0 and mine < theirs and theirs >= 3 and len(draws) < drawn:
            draws.append(fen)
    return wins, draws


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarvok", default="build/tarvok")
    ap.add_argument("--tools", default="build/tarvok-tools")
    ap.add_argument("--tables", default="../shared/data/syzygy")
    ap.add_argument("--won", type=int, default=100)
    ap.add_argument("--drawn", type=int, default=100)
    ap.add_argument("--movetime", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--no-tables", action="store_true")
    args = ap.parse_args()
    wins, draws = positions(args.tools, args.tables, args.won, args.drawn, args.seed)
    tables = None if args.no_tables else os.path.abspath(args.tables)
    jobs = [(f, args.tarvok, tables, args.movetime) for f in wins + draws]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        played = list(pool.map(play, jobs))
    summary = {"won": {}, "drawn": {}}
    failures = []
    for i, (fen, result, plies) in enumerate(played):
        kind = "won" if i < len(wins) else "drawn"
        summary[kind][result] = summary[kind].get(result, 0) + 1
        if (kind == "won" and result != "win") or (kind == "drawn" and result == "loss"):
            failures.append("%s position %s: %s after %d plies" % (kind, fen, result, plies))
    print("tables: %s, %d ms a move" % ("yes" if tables else "no", args.movetime))
    for kind in ("won", "drawn"):
        print("%s positions: %s" % (kind, ", ".join("%s %d" % kv for kv in sorted(summary[kind].items()))))
    print("failures: %d" % len(failures))
    for f in failures:
        print("  " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
