"""The programs the endgame benchmarks drive (syzygy_compare.py, endgame_play.py,
endgame_openings.py): an engine over UCI, stockfish or Tarvok, and Tarvok's own table prober.

    UciEngine(cmd, options)     started and ready, its options set: best, search_score, quit
    TablebaseProber(tools, dir) `tarvok-tools syzygy DIR`: the tables' result of a position
"""
import re
import subprocess


def position_command(fen, moves=()):
    return "position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen


class UciEngine:
    def __init__(self, cmd, options=None):
        self.name = cmd[0]
        self.p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        for name, value in (options or {}).items():
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, word):
        """The lines up to and including the first that starts with `word`."""
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("%s ended" % self.name)
            lines.append(line.rstrip("\n"))
            if line.startswith(word):
                return lines

    def best(self, fen, moves, movetime):
        self.send(position_command(fen, moves))
        self.send("go movetime %d" % movetime)
        return self.wait("bestmove")[-1].split()[1]

    def search_score(self, fen, depth):
        """The score of the search's last iteration to that depth, as ("cp" or "mate", value),
        (None, 0) where it showed none; and whether it found a move (none: mate or stalemate)."""
        self.send(position_command(fen))
        self.send("go depth %d" % depth)
        lines = self.wait("bestmove")
        shown = [l for l in lines if l.startswith("info depth")]
        m = re.search(r"score (cp|mate) (-?\d+)", shown[-1]) if shown else None
        score = (m.group(1), int(m.group(2))) if m else (None, 0)
        return score, lines[-1].split()[1] != "(none)"

    def quit(self):
        self.send("quit")
        self.p.wait()


class TablebaseProber:
    def __init__(self, tools, tables):
        self.p = subprocess.Popen([tools, "syzygy", tables], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)

    def probe(self, fen):
        """The tables' win/draw/loss (-2..2), distance to zeroing and the score Tarvok's root
        ranking reports (None for a mated or stalemated side), or None outside the tables."""
        self.p.stdin.write(fen + "\n")
        words = self.p.stdout.readline().split()
        if len(words) != 6:
            return None
        root = None if words[5] == "none" else int(words[5])
        return int(words[1]), int(words[3]), root
