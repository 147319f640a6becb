"""Chess960 start positions for the scripted checks, numbered as usual (518 is the standard
array), and the board text they are read by."""

KNIGHTS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(n):
    """The back rank of Chess960 start position n (0..959), white's letters a..h."""
    rank = [None] * 8
    rank[(n % 4) * 2 + 1] = "B"
    n //= 4
    rank[(n % 4) * 2] = "B"
    n //= 4
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[n % 6]] = "Q"
    n //= 6
    empty = [f for f in range(8) if rank[f] is None]
    for i in KNIGHTS[n]:
        rank[empty[i]] = "N"
    for f, piece in zip([f for f in range(8) if rank[f] is None], "RKR"):
        rank[f] = piece
    return "".join(rank)


def start_fen(white, black):
    """The start position of these back ranks (white's letters), castling in Shredder-FEN."""
    rights = "".join(chr(ord("A") + f) for f in (white.rindex("R"), white.index("R")))
    rights += "".join(chr(ord("a") + f) for f in (black.rindex("R"), black.index("R")))
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1" % (black.lower(), white, rights)


def rank_row(text):
    """A rank of a FEN's board as eight characters, "." for an empty square."""
    return "".join("." * int(ch) if ch.isdigit() else ch for ch in text)
