#!/usr/bin/env bash
# Short headless fastchess matches, as engine testers and OpenBench's workers run Tarvok: Tarvok
# against itself with two table sizes, and against toga2 where Debian's toga2 is installed, with
# option.Hash and option.Threads set, at 2+0.02 from the openings of
# tests/data/fastchess_openings.epd. Fails on any fastchess warning about Tarvok (an option it
# lacks, an illegal or overlong variation), a time loss, crash, disconnection, stall or illegal
# move by Tarvok, and when an instance did not name the table size it was given ("info string
# hash N MB" in fastchess's engine log). The opponent's own faults are not counted.
# fastchess is looked for on PATH, then in $FASTCHESS, then beside the project checkout in
# shared/tools/fastchess; without it the test is skipped (exit 77).
# Usage: fastchess_match.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: fastchess_match.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
openings="$root/tests/data/fastchess_openings.epd"
[ -x "$build/tarvok" ] || { echo "no $build/tarvok"; exit 1; }

fastchess=$(command -v fastchess || true)
[ -n "$fastchess" ] || fastchess=${FASTCHESS:-}
[ -n "$fastchess" ] || fastchess="$root/../shared/tools/fastchess/fastchess"
if [ ! -x "$fastchess" ]; then
    echo "SKIP: fastchess not found (PATH, \$FASTCHESS, $root/../shared/tools/fastchess)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The matches run a copy: the instrument itself stays where it is.
cp "$fastchess" "$work/fastchess"
# No tarvok.ini in the engines' folder: the options alone set the table.
cd "$work"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# match NAME GAMES ENGINE-ARGUMENTS...: plays the games, the output in NAME.out, the log with
# every protocol line in NAME.log.
match() {
    local name=$1 games=$2
    shift 2
    local status=0
    "$work/fastchess" "$@" -each tc=2+0.02 proto=uci dir="$work" \
        -openings file="$openings" format=epd order=sequential \
        -rounds $((games / 2)) -games 2 -repeat -concurrency 4 \
        -log file="$work/$name.log" level=info engine=true append=false \
        -pgnout file="$work/$name.pgn" >"$work/$name.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$name: fastchess ended with status $status"
    grep -q "^Finished match" "$work/$name.out" || fail "$name: the match did not finish"
    local finished
    finished=$(grep -c "^Finished game" "$work/$name.out" || true)
    [ "$finished" -eq "$games" ] || fail "$name: $finished of $games games finished"
}

# Warnings whose text matches the pattern: any at all when the opponent is Tarvok too, those
# naming Tarvok otherwise.
check_warnings() {
    local name=$1 engines=$2
    local warnings
    warnings=$(cat "$work/$name.out" "$work/$name.log" | grep -i "warning" | grep -E "$engines" || true)
    [ -z "$warnings" ] || fail "$name: fastchess warned:"$'\n'"$(sort -u <<<"$warnings" | head -20)"
}

# A game lost by a Tarvok instance on time, by a crash, a disconnection, a stall or an illegal
# move: "Finished game N (WHITE vs BLACK): RESULT {White|Black ...}".
check_results() {
    local name=$1 engines=$2 line who faults="" white black loser reason
    local finished='^Finished game [0-9]+ \((.*) vs (.*)\): [^{]*\{(White|Black)([^}]*)\}'
    while IFS= read -r line; do
        [[ $line =~ $finished ]] || continue
        # The next match replaces BASH_REMATCH: the groups are kept first.
        white=${BASH_REMATCH[1]} black=${BASH_REMATCH[2]}
        loser=${BASH_REMATCH[3]} reason=${BASH_REMATCH[4]}
        [[ $reason =~ time|crash|disconnect|stall|illegal|responsive ]] || continue
        who=$white
        [ "$loser" = White ] || who=$black
        [[ $who =~ $engines ]] && faults+="$line"$'\n'
    done <"$work/$name.out"
    [ -z "$faults" ] || fail "$name: lost by a fault of Tarvok:"$'\n'"$faults"
}

# Every instance named the table size it was set to, and no other.
check_table_size() {
    local name=$1 engine=$2 megabytes=$3
    local sizes
    sizes=$(grep -E "[> ]$engine ---> info string hash " "$work/$name.log" |
        sed -E 's/.*info string hash ([0-9]+) MB.*/\1/' | sort -u | tr '\n' ' ')
    [ "$sizes" = "$megabytes " ] ||
        fail "$name: $engine was set to $megabytes MB and named the table sizes: ${sizes:-none}"
}

# Tarvok against itself: not one warning, whoever it is about.
match self 8 \
    -engine cmd="$build/tarvok" name=tarvok-16 option.Hash=16 option.Threads=1 \
    -engine cmd="$build/tarvok" name=tarvok-8 option.Hash=8 option.Threads=1
check_warnings self .
check_results self 'tarvok'
check_table_size self tarvok-16 16
check_table_size self tarvok-8 8

toga=$(command -v toga2 || true)
[ -n "$toga" ] || [ ! -x /usr/games/toga2 ] || toga=/usr/games/toga2
if [ -n "$toga" ]; then
    # toga2 offers Hash but no Threads: only Tarvok is given both.
    match toga2 6 \
        -engine cmd="$build/tarvok" name=tarvok option.Hash=32 option.Threads=1 \
        -engine cmd="$toga" name=toga2 option.Hash=16
    check_warnings toga2 '\btarvok\b'
    check_results toga2 '^tarvok$'
    check_table_size toga2 tarvok 32
else
    echo "toga2 not installed: the match against it is left out"
fi

for name in self toga2; do
    [ -f "$work/$name.out" ] && grep -E "^(Games|Results of)" "$work/$name.out"
done
[ "$failed" -eq 0 ] && echo "PASS"
exit "$failed"
