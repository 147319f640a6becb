#!/usr/bin/env bash
# A game analysed by Tarvok under xboard's "Analyze File" mode on a private headless X display:
# xboard steps through the moves of a short game, sending each one while Tarvok analyses, and
# asks for the status line now and then. Passes when Tarvok took every move (no "Illegal
# move"), sent thinking lines after each of them, answered the status requests, never played a
# move of its own, and wrote nothing but protocol lines. Skipped (status 77) without xboard or
# Xvfb.
#
#   tests/scripts/xboard_analysis.sh BUILD_DIR        (KEEP=1 keeps the folder)
set -u

. "$(dirname "$0")/lib/headless_xboard.sh"
require_engine_and_xboard "${1:-build}"

open_work_folder analysis

printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"
# Castling and a capture on the way, so that the boards would part at the first slip.
cat >"$work/game.pgn" <<'EOF'
[Event "analysis"]
[Site "?"]
[Date "????.??.??"]
[Round "1"]
[White "?"]
[Black "?"]
[Result "*"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 dxc6 5. O-O f6 6. d4 exd4 *
EOF
plies=12

start_private_display 161 200 "$work/xvfb.log"

# Half a second a move. xboard stays in analysis at the end of the game, so it is ended once it
# has sent every move and the last has had its time, or after three minutes on a machine too
# busy to start it (where the checks below then say what went missing).
debug="$work/xboard.debug"
(
    cd "$work" || exit 1
    HOME="$work" DISPLAY="$display" exec xboard -fcp "$tarvok" -fd "$work" \
        -mode AnalyzeFile -lgf "$work/game.pgn" -td 0.5 -xponder -debug \
        -nameOfDebugFile "$debug" -saveSettingsOnExit false >"$work/xboard.out" 2>&1
) &
xboard_pid=$!
# What Tarvok wrote and what xboard sent it, from xboard's log; the moves among the latter.
from() { grep -E '^[0-9]+ <first *:' "$debug" | sed -E 's/^[0-9]+ <first *: ?//'; }
to() { grep -E '^[0-9]+ >first *:' "$debug" | sed -E 's/^[0-9]+ >first *: ?//'; }
moves_sent() { to | grep -cE '^[a-h][1-8][a-h][1-8][nbrq]?$'; }
for _ in $(seq 360); do
    kill -0 "$xboard_pid" 2>/dev/null || break
    if [ "$(moves_sent 2>/dev/null)" -ge "$plies" ]; then
        sleep 2
        break
    fi
    sleep 0.5
done
kill "$xboard_pid" 2>/dev/null
wait "$xboard_pid" 2>/dev/null

fail() {
    echo "FAIL: $*"
    exit 1
}
[ -s "$debug" ] || fail "xboard wrote no log"

to | grep -qx analyze || fail "xboard did not start the analysis"
sent=$(moves_sent)
[ "$sent" -ge "$plies" ] || fail "xboard sent $sent of the game's $plies moves"
if from | grep -q 'Illegal move'; then
    fail "Tarvok refused a move: $(from | grep 'Illegal move' | head -3)"
fi
if from | grep -qE '^move '; then fail "Tarvok played a move while analysing"; fi
# Thinking lines after every move: the log in order, counting the lines between moves.
silent=$(grep -E '^[0-9]+ [<>]first *:' "$debug" | sed -E 's/^[0-9]+ //' | awk '
    /^>first *: *[a-h][1-8][a-h][1-8][nbrq]? *$/ { if (moves++ && !thinking) quiet++; thinking = 0 }
    /^<first *: *[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ / { thinking = 1 }
    END { if (!thinking) quiet++; print quiet + 0 }')
[ "$silent" -eq 0 ] || fail "no thinking line after $silent of the moves"
if to | grep -qx '\.'; then
    from | grep -qE '^stat01: ' || fail "no answer to the status request"
fi
protocol='^(Tarvok 1\.1b by Quelbrin|feature .*|# syzygy: .*|pong [0-9]+|-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8][nbrq]? )*|stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+( [a-h][1-8][a-h][1-8][nbrq]?)?)$'
stray=$(from | grep -vE "$protocol" | head -3)
[ -z "$stray" ] || fail "Tarvok wrote lines that are no protocol: $stray"
if grep -qiE 'first.*(exited|terminated|crash)|(exited|terminated).*first' "$debug"; then
    fail "xboard lost Tarvok: $(grep -iE 'exited|terminated' "$debug" | head -3)"
fi
echo "ok: $sent moves analysed, $(from | grep -cE '^[0-9]+ ') thinking lines," \
    "$(from | grep -c '^stat01: ') status lines"
