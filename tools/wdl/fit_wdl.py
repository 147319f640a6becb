#!/usr/bin/env python3
"""Fits the win/draw/loss model of src/search/wdlmodel.cpp to Tarvok's own games.

Making the games (not kept in the repository; some 5000 at 1+0.01 take about 80 minutes with
three at once), from the project root, with fastchess and an opening file of varied middlegame
positions (tools/wdl/README.md says how the one of the last fit was made):

    fastchess -engine cmd=build/tarvok name=a -engine cmd=build/tarvok name=b \
        -each tc=1+0.01 proto=uci option.Hash=16 -openings file=OPENINGS.epd format=epd \
        -rounds 2500 -games 2 -repeat -concurrency 3 -pgnout file=games.pgn notation=uci

Then:

    tools/wdl/fit_wdl.py games.pgn [--held-out 500]

Every move's reported score (the PGN comment fastchess writes, from the mover's side) is paired
with the material on the board before the move (pawns 1, knights and bishops 3, rooks 5, queens
9) and the game's result for the mover. The model: win = 1 / (1 + exp((a - x) / b)),
loss = 1 / (1 + exp((a + x) / b)), a and b cubic in m = clamp(material, 17, 78) / 58, fitted
by maximum likelihood (Nelder-Mead over the eight coefficients, in plain Python). The last
`--held-out` games are left out of the fit and scored: predicted against observed rates per
score band, and the log-loss against a model of the score alone (a and b constants).
"""
import argparse
import math
import re
import sys

VALUE = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9, "k": 0}
LOW, HIGH, SCALE = 17, 78, 58.0


def board_of(fen):
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for c in row:
            if c.isdigit():
                f += int(c)
            else:
                board[(7 - r) * 8 + f] = c
                f += 1
    return board


def square(text):
    return (int(text[1]) - 1) * 8 + "abcdefgh".index(text[0])


def play(board, move):
    a, b = square(move[:2]), square(move[2:4])
    piece = board.pop(a)
    if piece in "Kk" and abs(a - b) == 2:  # castling: the rook jumps over
        rook_from, rook_to = (a + 3, a + 1) if b > a else (a - 4, a - 1)
        board[rook_to] = board.pop(rook_from)
    if piece in "Pp" and a % 8 != b % 8 and b not in board:  # en passant
        board.pop(b - 8 if piece == "P" else b + 8, None)
    if len(move) == 5:
        piece = move[4].upper() if piece == "P" else move[4]
    board[b] = piece


def material(board):
    return sum(VALUE[p.lower()] for p in board.values())


def read_games(path):
    """(result for white: 1, 0.5, 0; [(score cp for the mover, material, mover is white)])."""
    games = []
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for block in re.split(r"\n(?=\[Event )", text):
        result = re.search(r'\[Result "([^"]+)"\]', block)
        fen = re.search(r'\[FEN "([^"]+)"\]', block)
        if not result or result.group(1) not in ("1-0", "0-1", "1/2-1/2"):
            continue
        # A game lost on time (a loaded machine) says nothing of the positions' chances.
        if 'Termination "time forfeit"' in block:
            continue
        white_score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}[result.group(1)]
        start = fen.group(1) if fen else "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
        board = board_of(start)
        white = start.split()[1] == "w"
        body = block[block.rfind("]") + 1:]
        points = []
        for move, comment in re.findall(r"([a-h][1-8][a-h][1-8][nbrq]?)\s*(?:\{([^}]*)\})?", body):
            m = re.match(r"([+-]?\d+\.\d+)/\d+", comment or "")
            if m:
                points.append((int(round(float(m.group(1)) * 100)), material(board), white))
            play(board, move)
            white = not white
        games.append((white_score, points))
    return games


def cubic(c, m):
    return ((c[0] * m + c[1]) * m + c[2]) * m + c[3]


def chances(params, x, mat):
    m = min(max(mat, LOW), HIGH) / SCALE
    a, b = cubic(params[:4], m), cubic(params[4:], m)
    b = max(b, 1.0)
    win = 1.0 / (1.0 + math.exp(min(700.0, (a - x) / b)))
    loss = 1.0 / (1.0 + math.exp(min(700.0, (a + x) / b)))
    return win, max(1.0 - win - loss, 0.0), loss


def bins(games):
    """Counts of (score clipped to +-1000 in steps of 10, material) -> [wins, draws, losses]."""
    counts = {}
    for white_score, points in games:
        for x, mat, white in points:
            if abs(x) > 1000:
                continue
            mover = white_score if white else 1.0 - white_score
            key = (int(round(x / 10.0)) * 10, mat)
            c = counts.setdefault(key, [0, 0, 0])
            c[0 if mover == 1.0 else 1 if mover == 0.5 else 2] += 1
    return counts


def log_loss(params, counts):
    total, n = 0.0, 0
    for (x, mat), (w, d, l) in counts.items():
        pw, pd, pl = chances(params, x, mat)
        eps = 1e-9
        total -= w * math.log(pw + eps) + d * math.log(pd + eps) + l * math.log(pl + eps)
        n += w + d + l
    return total / n


def nelder_mead(f, start, steps, iterations=3000):
    n = len(start)
    simplex = [list(start)]
    for i in range(n):
        p = list(start)
        p[i] += steps[i]
        simplex.append(p)
    values = [f(p) for p in simplex]
    for _ in range(iterations):
        order = sorted(range(n + 1), key=lambda i: values[i])
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        centre = [sum(p[j] for p in simplex[:-1]) / n for j in range(n)]
        worst = simplex[-1]
        reflected = [centre[j] + (centre[j] - worst[j]) for j in range(n)]
        fr = f(reflected)
        if fr < values[0]:
            expanded = [centre[j] + 2 * (centre[j] - worst[j]) for j in range(n)]
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = [centre[j] + 0.5 * (worst[j] - centre[j]) for j in range(n)]
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[best[j] + 0.5 * (p[j] - best[j]) for j in range(n)]
                                    for p in simplex[1:]]
                values = [values[0]] + [f(p) for p in simplex[1:]]
        if max(values) - min(values) < 1e-10:
            break
    i = min(range(n + 1), key=lambda k: values[k])
    return simplex[i], values[i]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pgn")
    ap.add_argument("--held-out", type=int, default=500)
    args = ap.parse_args()
    games = read_games(args.pgn)
    fit_games, test_games = games[:-args.held_out], games[-args.held_out:]
    train, test = bins(fit_games), bins(test_games)
    print("games: %d for the fit, %d held out; positions %d and %d" % (
        len(fit_games), len(test_games), sum(sum(v) for v in train.values()),
        sum(sum(v) for v in test.values())))

    # The score-only model first (a and b constants), then the material's cubics from it.
    plain, _ = nelder_mead(lambda p: log_loss([0, 0, 0, p[0], 0, 0, 0, p[1]], train),
                           [150.0, 80.0], [30.0, 20.0])
    score_only = [0, 0, 0, plain[0], 0, 0, 0, plain[1]]
    start = score_only
    best, value = start, log_loss(start, train)
    for _ in range(4):  # restarts shake Nelder-Mead out of a flat valley
        best, value = nelder_mead(lambda p: log_loss(p, train), best,
                                  [50, 50, 50, 30, 30, 30, 30, 20], iterations=4000)
    print("a = %s" % ", ".join("%.3f" % c for c in best[:4]))
    print("b = %s" % ", ".join("%.3f" % c for c in best[4:]))
    print("score only: a = %.3f, b = %.3f" % (plain[0], plain[1]))
    print("log-loss on the fit's games: %.4f (score only %.4f)" % (value, log_loss(score_only, train)))
    print("log-loss on the held-out games: %.4f (score only %.4f)" % (
        log_loss(best, test), log_loss(score_only, test)))

    print("held-out games per score band (per mille): predicted W/D/L, observed W/D/L, positions")
    bands = [(-1000, -300), (-300, -150), (-150, -75), (-75, -25), (-25, 25), (25, 75), (75, 150),
             (150, 300), (300, 1001)]
    for low, high in bands:
        pred, obs, n = [0.0, 0.0, 0.0], [0, 0, 0], 0
        for (x, mat), c in test.items():
            if low <= x < high:
                p = chances(best, x, mat)
                k = sum(c)
                for i in range(3):
                    pred[i] += p[i] * k
                    obs[i] += c[i]
                n += k
        if n:
            print("  %5d..%-5d  %4d %4d %4d   %4d %4d %4d   %d" % (
                low, high - 1 if high != 1001 else 1000, *(round(1000 * v / n) for v in pred),
                *(round(1000 * v / n) for v in obs), n))


if __name__ == "__main__":
    sys.exit(main())
