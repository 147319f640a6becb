#!/usr/bin/env bash
# Opening book benchmark: generates a reproducible PGN collection (100,000 games by default),
# times building a book from it with tarvok-tools (every line kept, which gives a book of
# about a million positions, and with the default minimum of games), times loading that book,
# and, where polyglot is installed, times its make-book on the same PGN.
#
# The load is measured the same way for this build ("after") and for the engine of commit
# 8eb823d ("before", the table of sixteen move slots per position and a hash index): the
# engine is started, sent "uci" (which reads the book named in tarvok.ini) and "quit", RUNS
# times each with and without the book, interleaved. Load time is the median wall time with
# the book less the median without; memory is the median peak resident size with the book
# less the median without.
#
#   bench/book_bench.sh [BUILD-DIR] [GAMES] [BEFORE-BUILD-DIR]
#
# Without BEFORE-BUILD-DIR the engine of 8eb823d is built from this repository's history in the
# work directory (git archive, release build of the engine only). RUNS (default 9) is taken
# from the environment.
# Seed material: /tmp/harness/data/games-peers.pgn when it is there (read at run time, never
# kept), else the games start from random moves. Work files go to a temporary directory.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"
build="$(cd "${1:-$source_dir/build}" && pwd)"
games="${2:-100000}"
before_build="${3:-}"
before_commit=8eb823d
runs="${RUNS:-9}"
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
book_summary="$(head -1 "$work/out" | sed 's/^[^:]*: //'), $(du -m "$work/all.bin" | cut -f1) MB"
echo "  $book_summary"

if [ -z "$before_build" ]; then
    echo "building the engine of $before_commit in $work/before ..."
    mkdir -p "$work/before"
    git -C "$source_dir" archive "$before_commit" | tar -x -C "$work/before"
    cmake -S "$work/before" -B "$work/before/build" -DCMAKE_BUILD_TYPE=Release \
        -DTARVOK_BUILD_TESTS=OFF -DTARVOK_BUILD_BENCH=OFF >/dev/null
    cmake --build "$work/before/build" -j 8 --target tarvok >/dev/null
    before_build="$work/before/build"
fi
before_build="$(cd "$before_build" && pwd)"
[ -x "$before_build/tarvok" ] || { echo "no engine in $before_build" >&2; exit 1; }

# The engine reads the book at "uci". One start: wall microseconds and peak resident KB.
printf 'uci\nquit\n' >"$work/uci.txt"
mkdir -p "$work/book" "$work/nobook"
printf '[Engine]\nHash=2\nBook=1\nBookFile=%s\n' "$work/all.bin" >"$work/book/tarvok.ini"
printf '[Engine]\nHash=2\nBook=0\n' >"$work/nobook/tarvok.ini"
engine_start() { # engine, directory with its tarvok.ini
    local begin end
    begin=$EPOCHREALTIME
    (cd "$2" && /usr/bin/time -f "%M" -o "$work/rss" "$1" <"$work/uci.txt" >"$work/uci.out") || true
    end=$EPOCHREALTIME
    grep -q '^uciok' "$work/uci.out" || { echo "$1 did not answer uciok" >&2; exit 1; }
    echo "$((${end/./} - ${begin/./})) $(tail -1 "$work/rss")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for label in before after; do
    : >"$work/$label.book" && : >"$work/$label.nobook"
done
for ((run = 0; run < runs; run++)); do
    for label in before after; do
        engine="$build/tarvok"
        [ "$label" = before ] && engine="$before_build/tarvok"
        engine_start "$engine" "$work/book" >>"$work/$label.book"
        engine_start "$engine" "$work/nobook" >>"$work/$label.nobook"
    done
done
echo "book load at \"uci\" ($book_summary), median of $runs starts each:"
printf '  %-22s %13s %13s %11s %13s\n' "engine" "without book" "with book" "book load" "book memory"
for label in before after; do
    name="after (this build)"
    [ "$label" = before ] && name="before ($before_commit)"
    with_us=$(cut -d' ' -f1 "$work/$label.book" | median)
    with_kb=$(cut -d' ' -f2 "$work/$label.book" | median)
    without_us=$(cut -d' ' -f1 "$work/$label.nobook" | median)
    without_kb=$(cut -d' ' -f2 "$work/$label.nobook" | median)
    awk -v name="$name" -v a="$without_us" -v b="$with_us" -v ka="$without_kb" -v kb="$with_kb" \
        'BEGIN { printf "  %-22s %10.1f ms %10.1f ms %8.1f ms %10.1f MB\n", name, a / 1000,
                 b / 1000, (b - a) / 1000, (kb - ka) / 1024 }'
done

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
