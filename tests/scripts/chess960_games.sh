#!/usr/bin/env bash
# Chess960 games through both protocols, as a bot or a GUI plays them, every move checked by an
# independent referee (stockfish's legal move lists with UCI_Chess960 on):
#   UCI     Tarvok against itself from Chess960 arrays, with UCI_Chess960 set as python-chess
#           sets it, the game sent as "position fen START moves ..." (castling as the king
#           taking its rook) and each reply a "go" with a small node budget, with pondering
#           named, two threads in every other game and the weaker player in every third; every
#           bestmove, ponder move and pv of the info lines must be legal.
#   xboard  two Tarvok processes in "variant fischerandom" from a setboard, each move passed on
#           as the other expects it (castling alternately as O-O/O-O-O and as king takes rook);
#           every move must be legal and accepted.
#   MultiPV an analysis with MultiPV 3 in a Chess960 array: three distinct legal lines.
# The games run to their end: mate, stalemate, the fifty-move rule, threefold repetition, bare
# kings, or 300 plies. Exit status: 0 all good, 1 a fault of Tarvok, 77 skipped (no stockfish or
# python3).
# Usage: chess960_games.sh BUILD_DIR [UCI_GAMES] [XBOARD_GAMES]
set -euo pipefail
. "$(dirname "$0")/lib/stockfish_referee.sh"
require_engine_and_stockfish "${1:?usage: chess960_games.sh BUILD_DIR [UCI_GAMES] [XBOARD_GAMES]}"
uci_games=${2:-2}
xboard_games=${3:-1}
open_engine_folder 8

with_referee TARVOK="$build/tarvok" UCI_GAMES="$uci_games" XBOARD_GAMES="$xboard_games" \
    python3 - <<'PY'
import os, random, sys

from chess960 import back_rank, rank_row, start_fen
from stockfish import Program, Stockfish

tarvok = os.environ["TARVOK"]
rng = random.Random(960)
faults = []

def start_position(n):
    rank = back_rank(n)
    return start_fen(rank, rank)

class Engine(Program):
    def __init__(self):
        super().__init__([tarvok], "the engine")

    def quit(self):
        if super().quit() < 0:  # a signal; quit itself ends with status 1
            faults.append("ended by signal %d" % -self.p.returncode)

class Referee:
    def __init__(self):
        self.sf = Stockfish(chess960=True)

    def state(self, start, moves):
        """Legal moves (king-takes-rook castling) and the FEN after the moves."""
        return self.sf.legal_moves(start, moves), self.sf.fen_after(start, moves)

    def line_is_legal(self, start, moves, line):
        played = list(moves)
        for move in line:
            legal, _ = self.state(start, played)
            if move not in legal:
                return False
            played.append(move)
        return True

referee = Referee()

def game_over(legal, fen, seen):
    fields = fen.split()
    if not legal:
        return "mate or stalemate"
    if int(fields[4]) >= 100:
        return "fifty moves"
    key = " ".join(fields[:4])
    seen[key] = seen.get(key, 0) + 1
    if seen[key] >= 3:
        return "threefold repetition"
    if not any(c in fields[0] for c in "pnbrqPNBRQ"):
        return "bare kings"
    return None

def castling_side(start, moves, move):
    """O-O or O-O-O for a king-takes-rook castling, None for any other move."""
    _, fen = referee.state(start, moves)
    board = fen.split()[0].split("/")
    white = fen.split()[1] == "w"
    rank = board[7] if white else board[0]
    row = rank_row(rank)
    king, rook = ("K", "R") if white else ("k", "r")
    f, t = ord(move[0]) - 97, ord(move[2]) - 97
    if move[1] != move[3] or move[1] != ("1" if white else "8") or row[f] != king or row[t] != rook:
        return None
    return "O-O" if t > f else "O-O-O"

def uci_game(number):
    start = start_position(number)
    engine = Engine()
    engine.send("uci")
    engine.until(lambda l: l == "uciok")
    engine.send("setoption name UCI_Chess960 value true")
    engine.send("setoption name Ponder value true")
    # Helper threads in every other game, the weaker player in every third.
    if number % 2:
        engine.send("setoption name Threads value 2")
    if number % 3 == 0:
        engine.send("setoption name UCI_LimitStrength value true")
        engine.send("setoption name UCI_Elo value 1800")
    engine.send("ucinewgame")
    engine.send("isready")
    engine.until(lambda l: l == "readyok")
    moves, seen, castlings = [], {}, 0
    result = None
    while not result and len(moves) < 300:
        legal, fen = referee.state(start, moves)
        result = game_over(legal, fen, seen)
        if result:
            break
        engine.send("position fen %s moves %s" % (start, " ".join(moves)))
        engine.send("go nodes 3000")
        lines = engine.until(lambda l: l.startswith("bestmove"))
        words = lines[-1].split()
        best = words[1]
        if best not in legal:
            faults.append("uci game %d: illegal bestmove %s after %s" % (number, best, moves))
            break
        for line in lines:
            if " pv " in line:
                pv = line.split(" pv ")[1].split()
                if pv and not referee.line_is_legal(start, moves, pv[:4]):
                    faults.append("uci game %d: illegal pv %s" % (number, pv))
        if len(words) == 4 and words[2] == "ponder" and not referee.line_is_legal(
                start, moves, [best, words[3]]):
            faults.append("uci game %d: illegal ponder move %s" % (number, words[3]))
        if castling_side(start, moves, best):
            castlings += 1
        moves.append(best)
    engine.quit()
    return result or "300 plies", len(moves), castlings

def xboard_engine(start):
    engine = Engine()
    engine.send("xboard")
    engine.send("protover 2")
    features = engine.until(lambda l: l.startswith("feature"))
    if 'variants="normal,fischerandom"' not in features[-1]:
        faults.append("xboard: no fischerandom in %s" % features[-1])
    for line in ("new", "variant fischerandom", "setboard " + start, "force", "sd 4"):
        engine.send(line)
    return engine

def xboard_game(number):
    start = start_position(number)
    sides = [xboard_engine(start), xboard_engine(start)]
    moves, seen, castlings, sent_as_san = [], {}, 0, 0
    result = None
    sides[0].send("go")
    while len(moves) < 300:
        legal, fen = referee.state(start, moves)
        result = game_over(legal, fen, seen)
        if result:
            break
        mover = sides[len(moves) % 2]
        lines = mover.until(lambda l: l.startswith("move ") or l.startswith("Illegal") or
                            l.startswith("1-0") or l.startswith("0-1") or l.startswith("1/2"))
        if not lines[-1].startswith("move "):
            faults.append("xboard game %d: %s after %s" % (number, lines[-1], moves))
            break
        text = lines[-1].split()[1]
        move = text
        if text in ("O-O", "O-O-O"):
            move = next((m for m in legal if castling_side(start, moves, m) == text), text)
            castlings += 1
        if move not in legal:
            faults.append("xboard game %d: illegal move %s after %s" % (number, text, moves))
            break
        # The other side hears it as XBoard sends castling, or as the king taking its rook.
        other = sides[(len(moves) + 1) % 2]
        side = castling_side(start, moves, move)
        heard = move
        if side and castlings % 2 == 1:
            heard = side
            sent_as_san += 1
        moves.append(move)
        other.send(heard)
        if len(moves) == 1:
            other.send("go")
    for engine in sides:
        engine.quit()
    return result or "300 plies", len(moves), castlings, sent_as_san

numbers = rng.sample(range(960), int(os.environ["UCI_GAMES"]) + int(os.environ["XBOARD_GAMES"]))
uci_numbers = numbers[:int(os.environ["UCI_GAMES"])]
xboard_numbers = numbers[int(os.environ["UCI_GAMES"]):]
for n in uci_numbers:
    result, plies, castlings = uci_game(n)
    print("uci    array %3d: %-20s %3d plies, %d castlings" % (n, result, plies, castlings))
for n in xboard_numbers:
    result, plies, castlings, san = xboard_game(n)
    print("xboard array %3d: %-20s %3d plies, %d castlings (%d heard as O-O/O-O-O)" %
          (n, result, plies, castlings, san))

# MultiPV 3 analysis in a Chess960 array.
start = start_position(numbers[0])
engine = Engine()
engine.send("uci")
engine.until(lambda l: l == "uciok")
engine.send("setoption name UCI_Chess960 value true")
engine.send("setoption name MultiPV value 3")
engine.send("position fen " + start)
engine.send("go depth 8")
lines = engine.until(lambda l: l.startswith("bestmove"))
last = {}
for line in lines:
    if line.startswith("info depth 8 ") and " multipv " in line:
        last[line.split(" multipv ")[1].split()[0]] = line.split(" pv ")[1].split()
firsts = [pv[0] for pv in last.values()]
if sorted(last) != ["1", "2", "3"] or len(set(firsts)) != 3:
    faults.append("multipv: lines %s" % last)
for key, pv in sorted(last.items()):
    if not referee.line_is_legal(start, [], pv):
        faults.append("multipv line %s illegal: %s" % (key, pv))
print("multipv 3 at depth 8 in array %d: %s" % (numbers[0], " | ".join(
    " ".join(pv[:4]) for _, pv in sorted(last.items()))))
engine.quit()
referee.sf.quit()

for fault in faults:
    print("FAULT", fault)
print("%d faults" % len(faults))
sys.exit(1 if faults else 0)
PY
