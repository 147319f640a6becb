#!/usr/bin/env bash
# Opening book benchmark: generates a reproducible PGN collection (100,000 games by default),
# times building a book from it with tarvok-tools (every line kept, which gives a book of
# about a million positions, and with the default minimum of games), times loading that book,
# and, where polyglot is installed, times its make-book on the same PGN.
#
#   bench/book_bench.sh [BUILD-DIR] [GAMES]
#
# Seed material: /tmp/harness/data/games-peers.pgn when it is there (read at run time, never
# kept), else the games start from random moves. Work files go to a temporary directory.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build="$(cd "${1:-$source_dir/build}" && pwd)"
games="${2:-100000}"
seed_pgn=/tmp/harness/data/games-peers.pgn
tools="$build/tarvok-tools"
generator="$build/bench/bookgames"
[ -x "$tools" ] && [ -x "$generator" ] || { echo "build first: $tools, $generator" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

timed() { # label, command...: prints the label, wall seconds and peak memory
    local label="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" ||
        { cat "$work/err" >&2; return 1; }
    read -r seconds kilobytes <"$work/time"
    printf '%-44s %7.2f s %8d MB\n' "$label" "$seconds" $((kilobytes / 1024))
}

seed_args=()
[ -r "$seed_pgn" ] && seed_args=("$seed_pgn")
timed "generate $games games" sh -c "'$generator' $games 1 ${seed_args[*]:-} >'$work/games.pgn'"
echo "  PGN: $(du -m "$work/games.pgn" | cut -f1) MB, seeds: ${seed_args[*]:-none}"

timed "tarvok build --plies 20 --min-games 1" \
    "$tools" book build "$work/games.pgn" "$work/all.bin" --plies 20 --min-games 1
echo "  $(cat "$work/out")"
timed "tarvok build --plies 20 --min-games 3" \
    "$tools" book build "$work/games.pgn" "$work/book.bin"
echo "  $(cat "$work/out")"

start="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
timed "tarvok load (book show of one position)" "$tools" book show "$work/all.bin" "$start"
echo "  $(head -1 "$work/out"), $(du -m "$work/all.bin" | cut -f1) MB"

# The engine reads the book at "uci": the time from start to "uciok" with and without it.
printf '[Engine]\nHash=2\nBook=1\nBookFile=all.bin\n' >"$work/tarvok.ini"
(cd "$work" && timed "tarvok uci with the book (start to quit)" \
    sh -c "printf 'uci\\nquit\\n' | '$build/tarvok' >/dev/null; true")
printf '[Engine]\nHash=2\nBook=0\n' >"$work/tarvok.ini"
(cd "$work" && timed "tarvok uci without a book" \
    sh -c "printf 'uci\\nquit\\n' | '$build/tarvok' >/dev/null; true")

polyglot="$(command -v polyglot || true)"
[ -z "$polyglot" ] && [ -x /usr/games/polyglot ] && polyglot=/usr/games/polyglot
if [ -n "$polyglot" ]; then
    (cd "$work" &&
        timed "polyglot make-book -max-ply 20 -min-game 1" \
            "$polyglot" make-book -pgn games.pgn -bin pg-all.bin -max-ply 20 -min-game 1 &&
        echo "  $(du -m pg-all.bin | cut -f1) MB, $(($(stat -c %s pg-all.bin) / 16)) entries" &&
        timed "polyglot make-book -max-ply 20 -min-game 3" \
            "$polyglot" make-book -pgn games.pgn -bin pg.bin -max-ply 20 -min-game 3 &&
        echo "  $(($(stat -c %s pg.bin) / 16)) entries")
else
    echo "polyglot is not installed: no comparison"
fi
