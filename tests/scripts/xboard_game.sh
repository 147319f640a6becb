#!/usr/bin/env bash
# Two complete games of Tarvok (xboard protocol) against another engine, one with each colour,
# played by xboard in match mode on a private headless X display. Passes when both games end in
# a result reached on the board (mate, stalemate or a draw rule), xboard logged no error about
# Tarvok, and every line Tarvok wrote is protocol output.
#
# Only Tarvok's faults fail the test. The opponent is the first installed of phalanx, sjeng,
# hoichess and fairymax (OPPONENT=NAME picks one); when it crashes, forfeits or loses on time,
# the match is played again, and after three such matches Tarvok plays a second Tarvok, whose
# faults are then Tarvok's too. Skipped (status 77) without xboard or Xvfb.
#
#   tests/scripts/xboard_game.sh BUILD_DIR        (KEEP=1 keeps the folder)
set -u

. "$(dirname "$0")/lib/headless_xboard.sh"
require_engine_and_xboard "${1:-build}"

opponent=${OPPONENT:-}
if [ -z "$opponent" ]; then
    # Fairymax last: Debian's build crashes on `computer` in about half of all starts.
    for program in phalanx sjeng hoichess fairymax; do
        if command -v "$program" >/dev/null 2>&1; then
            opponent=$program
            break
        fi
    done
fi
[ -n "$opponent" ] && ! command -v "$opponent" >/dev/null 2>&1 && opponent=""

open_work_folder xboard

# A display nobody else uses.
start_private_display 117 160 "$work/xvfb.log"

# play FOLDER OPPONENT_COMMAND: one match of two games, Tarvok first (White in game 1).
# 10 s and 0.1 s a move for each side; xboard keeps the clocks, checks every move, ends the
# game on mate, stalemate, repetition, 50 moves or bare kings, and writes the PGN.
play() {
    mkdir -p "$1"
    # A small table keeps the start quick; no book, so that every move is searched.
    printf '[Engine]\nHash=16\nBook=0\n' >"$1/tarvok.ini"
    (
        cd "$1" || exit 1
        HOME="$1" DISPLAY="$display" timeout 600 xboard -noGUI -mg 2 \
            -fcp "$tarvok" -fd "$1" -scp "$2" -sd "$1" \
            -tc 0:10 -inc 0.1 -xponder -autoCallFlag true -testClaims true -checkMates true \
            -adjudicateDrawMoves 200 -debug -nameOfDebugFile "$1/xboard.debug" \
            -saveGameFile "$1/game.pgn" -xexit -saveSettingsOnExit false >"$1/xboard.out" 2>&1
    )
}

# One line a game, from xboard's log, for every game it ended (also one it did not save, as
# when a side forfeits before any move): the first engine's colour (w or b), the result and
# xboard's reason; tab separated.
games() {
    awk -v OFS='\t' '
        /^New game \([0-9]+\):.*\((w|b)\)$/ { colour = substr($NF, 2, 1) }
        /^[0-9]+ >first *: result / {
            line = $0; sub(/^[0-9]+ >first *: result /, "", line)
            result = line; sub(/ .*/, "", result)
            reason = line; sub(/^[^ ]* */, "", reason)
            print colour, result, reason
        }' "$1"
}

fail() {
    echo "FAIL: $*"
    [ -f "$folder/game.pgn" ] && cat "$folder/game.pgn"
    exit 1
}

# judge FOLDER SIDES: fails on any fault of Tarvok's, returns 2 when the opponent spoiled the
# match, 0 when both games were played out. SIDES is the xboard name of the Tarvok processes
# (first, or first|second when Tarvok plays itself).
judge() {
    local log="$1/xboard.debug" tarvok_lines
    tarvok_lines=$(grep -E "^[0-9]+ <($2) *:" "$log" 2>/dev/null)
    # What xboard says about Tarvok: errors, refused moves, a vanished process.
    if echo "$tarvok_lines" | grep -qiE 'illegal move|error'; then
        fail "Tarvok answered with an error: $(echo "$tarvok_lines" | grep -iE 'illegal move|error' | head -3)"
    fi
    if grep -qiE "(Error writing to|Error: )($2) chess program" "$log"; then
        fail "xboard lost Tarvok: $(grep -iE 'chess program' "$log" | head -3)"
    fi
    # Every line Tarvok sent: the banner, the feature line, moves, thinking lines, pongs, results.
    local protocol='^(Tarvok 1\.1b by Quelbrin|feature .*|# syzygy: .*|move [a-h][1-8][a-h][1-8][nbrq]?|pong [0-9]+|-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8][nbrq]? )*|(1-0|0-1|1/2-1/2) \{.*\})$'
    local stray
    stray=$(echo "$tarvok_lines" | sed -E 's/^[0-9]+ <[a-z]+ *: ?//' | grep -vE "$protocol" | head -3)
    [ -z "$stray" ] || fail "Tarvok wrote lines that are no protocol: $stray"

    # A game that did not end on the board was lost by the side at fault: the opponent's loss
    # spoils the match, Tarvok's loss (or a draw or no result there) is Tarvok's fault.
    local spoiled=0 colour result reason loser
    while IFS=$'\t' read -r colour result reason; do
        echo "$reason" | grep -qiE 'time|forfeit|illegal|invalid|false|crash|exit|disconnect|resign|error' ||
            continue
        case "$result" in
        1-0) loser=b ;;
        0-1) loser=w ;;
        *) fail "a game ended off the board without a winner: $result $reason" ;;
        esac
        [ "$2" = first ] && [ "$loser" != "$colour" ] ||
            fail "Tarvok lost a game off the board: $result $reason"
        spoiled=1
    done < <(games "$1/xboard.debug" 2>/dev/null)
    if [ "$2" = first ] && grep -qiE 'Error writing to second chess program|second chess program .* exited' "$log"; then
        spoiled=1
    fi
    [ "$spoiled" = 0 ] || return 2

    [ "$status" -eq 0 ] || fail "xboard ended with status $status"
    [ -s "$1/game.pgn" ] || fail "no game was recorded"
    local results
    results=$(games "$log" | cut -f2 | tr '\n' ' ')
    [ "$(echo "$results" | wc -w)" -eq 2 ] || fail "two games were to be played: $results"
    for result in $results; do
        case "$result" in
        1-0 | 0-1 | 1/2-1/2) ;;
        *) fail "a game has no result (Result \"$result\")" ;;
        esac
    done
    moves=$(echo "$tarvok_lines" | grep -cE '^[0-9]+ <first *: *move ')
    [ "$moves" -gt 0 ] || fail "Tarvok played no move"
    echo "ok: $results against $3 after $moves moves by the first Tarvok:" $(games "$log" | cut -f3)
    return 0
}

attempt=0
while :; do
    attempt=$((attempt + 1))
    folder="$work/match$attempt"
    if [ -n "$opponent" ] && [ "$attempt" -le 3 ]; then
        play "$folder" "$opponent"
        status=$?
        judge "$folder" first "$opponent" && exit 0
        echo "$opponent spoiled match $attempt:" $(games "$folder/xboard.debug" 2>/dev/null | cut -f2,3) \
            $(grep -hE 'chess program' "$folder/xboard.out" 2>/dev/null | head -1)
    else
        play "$folder" "$tarvok"
        status=$?
        judge "$folder" 'first|second' "a second Tarvok"
        exit $?
    fi
done
