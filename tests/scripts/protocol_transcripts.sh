#!/usr/bin/env bash
# Plays fixed UCI and xboard sessions (and the command-line perft/divide) against build/tarvok
# and compares what it says, byte for byte, with the recorded transcripts in
# tests/data/transcripts: any change of what the engine prints, of its search or of its move
# generation shows here. Times and speeds depend on the machine and are masked.
# A line "#wait WORD" in a session waits until the engine has printed a line starting with WORD
# before the next line goes out, so that a search ends before the session does (the end of the
# input would stop it).
# Usage: protocol_transcripts.sh BUILD_DIR [--record]
set -euo pipefail
build=$(cd "${1:?usage: protocol_transcripts.sh BUILD_DIR [--record]}" && pwd)
record=${2:-}
data=$(cd "$(dirname "$0")/../data/transcripts" && pwd)
[ -x "$build/tarvok" ] || { echo "no $build/tarvok"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fixed table size: the table takes part in the search.
printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"
cd "$work"

# UCI: "time N" and "nps N", and the once-a-second progress lines (how many a search prints
# depends on the machine); xboard thinking lines: the third field (centiseconds).
mask() {
    sed -E -e '/^info (time|currmove) /d' -e 's/ time [0-9]+/ time T/; s/ nps [0-9]+/ nps N/' \
        -e 's/^([0-9]+ -?[0-9]+ )[0-9]+( [0-9]+ )/\1T\2/'
}

play() {
    local session=$1 out=$2 line reply
    coproc ENGINE { exec "$build/tarvok"; }
    local pid=$ENGINE_PID
    exec 3>&"${ENGINE[1]}" 4<&"${ENGINE[0]}"
    while IFS= read -r line; do
        if [[ $line == '#wait '* ]]; then
            while IFS= read -r -t 60 reply <&4; do
                printf '%s\n' "$reply" >>"$out"
                [[ $reply == "${line#\#wait }"* ]] && break
            done
        else
            printf '%s\n' "$line" >&3
        fi
    done <"$session"
    exec 3>&-
    cat <&4 >>"$out"
    local status=0
    wait "$pid" || status=$?
    exec 4<&-
    echo "exit status $status" >>"$out"
}

failed=0
for session in "$data"/*.in; do
    name=$(basename "$session" .in)
    : >"$work/raw"
    if [[ $name == cli-* ]]; then
        # One command line per line of the file, each run on its own.
        while IFS= read -r args; do
            echo "\$ tarvok $args" >>"$work/raw"
            status=0
            eval "\"$build/tarvok\" $args" >>"$work/raw" </dev/null || status=$?
            echo "exit status $status" >>"$work/raw"
        done <"$session"
    else
        play "$session" "$work/raw"
    fi
    mask <"$work/raw" >"$work/$name.out"
    if [ "$record" = --record ]; then
        cp "$work/$name.out" "$data/$name.out"
    elif ! diff -u "$data/$name.out" "$work/$name.out"; then
        echo "transcript $name differs"
        failed=1
    fi
done
exit $failed
