"""The programs the scripted checks talk to over pipes, and stockfish as their referee.

Imported by the Python of the scripts beside this folder, which run it with this folder on
PYTHONPATH (and PYTHONDONTWRITEBYTECODE set, so that the source tree stays as it is):

    Program(argv)         a chess program over pipes: send, until, quit
    Stockfish(chess960)   stockfish's perft with its move list, and the FEN after moves: the
                          independent count and the legal moves every check is measured by
"""
import subprocess


class Program:
    def __init__(self, argv, name=None):
        self.name = name or argv[0]
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, test):
        """The lines up to and including the first that passes `test`, a function of the line
        or a prefix it starts with."""
        if isinstance(test, str):
            prefix = test
            test = lambda line: line.startswith(prefix)  # noqa: E731
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("%s ended unexpectedly" % self.name)
            line = line.strip()
            lines.append(line)
            if test(line):
                return lines

    def quit(self):
        """Sends quit and returns the exit status (negative: the signal that ended it)."""
        self.send("quit")
        self.p.wait(timeout=10)
        return self.p.returncode


def position_command(fen, moves=()):
    return "position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen


class Stockfish(Program):
    def __init__(self, chess960=False):
        super().__init__(["stockfish"])
        self.send("uci")
        self.until(lambda line: line == "uciok")
        if chess960:
            # Castling is the king taking its rook, in the move lists and the moves sent.
            self.send("setoption name UCI_Chess960 value true")

    def perft(self, fen, depth, moves=()):
        """The leaves at that depth after the moves, and the divide: each legal move, in
        stockfish's order, with the leaves below it."""
        self.send(position_command(fen, moves))
        self.send("go perft %d" % depth)
        lines = self.until("Nodes searched")
        divide = {l.split(":")[0]: int(l.split(":")[1]) for l in lines
                  if ": " in l and not l.startswith("Nodes")}
        return int(lines[-1].split(":")[1]), divide

    def legal_moves(self, fen, moves=()):
        return list(self.perft(fen, 1, moves)[1])

    def fen_after(self, fen, moves):
        self.send(position_command(fen, moves))
        self.send("d")
        self.send("isready")
        lines = self.until(lambda line: line == "readyok")
        return next(l[5:] for l in lines if l.startswith("Fen: "))
