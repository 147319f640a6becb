#!/usr/bin/env bash
# Two complete games of Tarvok (xboard protocol) against fairymax, one with each colour, played
# by xboard in match mode on a private headless X display. Passes when both games end in a
# result reached on the board (mate, stalemate or a draw rule), xboard logged no error about
# Tarvok, and every line Tarvok wrote is protocol output. Skipped (status 77) without xboard,
# Xvfb or fairymax.
#
#   tests/scripts/xboard_game.sh BUILD_DIR        (KEEP=1 keeps the game folder)
set -u

build=${1:-build}
tarvok="$(cd "$build" 2>/dev/null && pwd)/tarvok"
export PATH="$PATH:/usr/games"
for program in xboard Xvfb fairymax; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "skipped: $program is not installed"
        exit 77
    fi
done
if [ ! -x "$tarvok" ]; then
    echo "no engine at $tarvok" >&2
    exit 1
fi

work=$(mktemp -d /tmp/tarvok-xboard-XXXXXX)
xvfb_pid=""
finish() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ "${KEEP:-0}" = 1 ]; then echo "game folder kept: $work"; else rm -rf "$work"; fi
}
trap finish EXIT

# A small table keeps the start quick; no book, so that every move is searched.
printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"

# A display nobody else uses.
display=""
for n in $(seq 117 160); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 800x600x24 >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    if kill -0 "$xvfb_pid" 2>/dev/null; then
        display=":$n"
        break
    fi
    xvfb_pid=""
done
if [ -z "$display" ]; then
    echo "could not start Xvfb" >&2
    exit 1
fi

# 20 s and 0.1 s a move for each side; xboard keeps the clocks, checks every move, ends the
# game on mate, stalemate, repetition, 50 moves or bare kings, and writes the PGN.
(
    cd "$work" || exit 1
    HOME="$work" DISPLAY="$display" timeout 600 xboard -noGUI -mg 2 \
        -fcp "$tarvok" -fd "$work" -scp fairymax -sd "$work" \
        -tc 0:20 -inc 0.1 -xponder -autoCallFlag true -testClaims true -checkMates true \
        -adjudicateDrawMoves 200 -debug -nameOfDebugFile "$work/xboard.debug" \
        -saveGameFile "$work/game.pgn" -xexit -saveSettingsOnExit false >"$work/xboard.out" 2>&1
)
status=$?

fail() {
    echo "FAIL: $*"
    [ -f "$work/game.pgn" ] && cat "$work/game.pgn"
    exit 1
}

[ "$status" -eq 0 ] || fail "xboard ended with status $status"
[ -s "$work/game.pgn" ] || fail "no game was recorded"

results=$(sed -n 's/^\[Result "\(.*\)"\]$/\1/p' "$work/game.pgn" | tr '\n' ' ')
[ "$(echo "$results" | wc -w)" -eq 2 ] || fail "two games were to be played: $results"
for result in $results; do
    case "$result" in
    1-0 | 0-1 | 1/2-1/2) ;;
    *) fail "a game has no result (Result \"$result\")" ;;
    esac
done
# The last comment of each game's move text says how it ended.
endings=$(awk '/^\[Event /{ if (text != "") print last(text); text = "" } !/^\[/{ text = text " " $0 }
    END { print last(text) }
    function last(t,   m) { m = ""; while (match(t, /\{[^}]*\}/)) { m = substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH) } return m }' \
    "$work/game.pgn")
if echo "$endings" | grep -qiE 'time|forfeit|illegal|invalid|false|crash|exit|disconnect|resign'; then
    fail "a game did not end on the board: $endings"
fi

# What xboard says about the first engine (Tarvok): errors, refused moves, a vanished process.
if grep -E '^[0-9]+ <first *:' "$work/xboard.debug" | grep -qiE 'illegal move|error'; then
    fail "Tarvok answered with an error: $(grep -E '^[0-9]+ <first *:' "$work/xboard.debug" |
        grep -iE 'illegal move|error' | head -3)"
fi
if grep -qiE 'first.*(exited|terminated|crash)|(exited|terminated).*first' "$work/xboard.debug"; then
    fail "xboard lost Tarvok: $(grep -iE 'exited|terminated' "$work/xboard.debug" | head -3)"
fi
# Every line Tarvok sent: the banner, the feature line, moves, thinking lines, pongs, results.
protocol='^(Tarvok 1\.1b by Quelbrin|feature .*|move [a-h][1-8][a-h][1-8][nbrq]?|pong [0-9]+|-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8][nbrq]? )*|(1-0|0-1|1/2-1/2) \{.*\})$'
stray=$(grep -E '^[0-9]+ <first *:' "$work/xboard.debug" | sed -E 's/^[0-9]+ <first *: ?//' |
    grep -vE "$protocol" | head -3)
[ -z "$stray" ] || fail "Tarvok wrote lines that are no protocol: $stray"

moves=$(grep -cE '^[0-9]+ <first *: *move ' "$work/xboard.debug")
[ "$moves" -gt 0 ] || fail "Tarvok played no move"
echo "ok: $results after $moves moves by Tarvok:" $endings
