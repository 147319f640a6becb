#!/usr/bin/env bash
# Plays fixed UCI and xboard sessions (and the command-line perft/divide) against build/tarvok
# and compares what it says, byte for byte, with the recorded transcripts in
# tests/data/transcripts: any change of what the engine prints, of its search or of its move
# generation shows here. Times and speeds depend on the machine and are masked. Every session is
# played twice, once with the lines ending in LF and once in CR LF (as Windows GUIs send them):
# both must give the same transcript.
# A line "#wait WORD" in a session waits until the engine has printed a line starting with WORD
# before the next line goes out, so that a search ends before the session does (the end of the
# input would stop it).
# Usage: protocol_transcripts.sh BUILD_DIR [--record]
# TARVOK_ENGINE=PROGRAM plays another build of the engine (a Windows .exe, an ARM program) and
# TARVOK_RUNNER="COMMAND ARGS" starts it through that command (wine, qemu-aarch64 -L ...); the
# line ends of a Windows program's CR LF output are read as LF.
set -euo pipefail
build=$(cd "${1:?usage: protocol_transcripts.sh BUILD_DIR [--record]}" && pwd)
record=${2:-}
data=$(cd "$(dirname "$0")/../data/transcripts" && pwd)
engine=${TARVOK_ENGINE:-$build/tarvok}
read -r -a runner <<<"${TARVOK_RUNNER:-}"
[ -x "$engine" ] || { echo "no $engine"; exit 1; }

# An engine that ended early must show as a transcript that differs, not end this script.
trap '' PIPE
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fixed table size: the table takes part in the search.
printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"
cd "$work"

# UCI: "time N" and "nps N", and the once-a-second progress lines (how many a search prints
# depends on the machine); xboard thinking lines: the third field (centiseconds).
mask() {
    sed -E -e 's/\r$//' -e '/^info (time|currmove) /d' -e 's/ time [0-9]+/ time T/; s/ nps [0-9]+/ nps N/' \
        -e 's/^([0-9]+ -?[0-9]+ )[0-9]+( [0-9]+ )/\1T\2/'
}

play() {
    local session=$1 out=$2 ending=$3 line reply
    coproc ENGINE { exec ${runner[@]+"${runner[@]}"} "$engine"; }
    local pid=$ENGINE_PID
    exec 3>&"${ENGINE[1]}" 4<&"${ENGINE[0]}"
    while IFS= read -r line; do
        if [[ $line == '#wait '* ]]; then
            while IFS= read -r -t 60 reply <&4; do
                printf '%s\n' "$reply" >>"$out"
                [[ $reply == "${line#\#wait }"* ]] && break
            done
        else
            printf "%s$ending" "$line" >&3 2>/dev/null || true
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
    endings='\n'
    [[ $name == cli-* ]] || endings='\n \r\n'
    for ending in $endings; do
        : >"$work/raw"
        if [[ $name == cli-* ]]; then
            # One command line per line of the file, each run on its own.
            while IFS= read -r args; do
                echo "\$ tarvok $args" >>"$work/raw"
                status=0
                eval '${runner[@]+"${runner[@]}"} "$engine"' "$args" >>"$work/raw" </dev/null ||
                    status=$?
                echo "exit status $status" >>"$work/raw"
            done <"$session"
        else
            play "$session" "$work/raw" "$ending"
        fi
        mask <"$work/raw" >"$work/$name.out"
        label=$name
        [ "$ending" = '\n' ] || label="$name (CR LF)"
        if [ "$record" = --record ]; then
            [ "$ending" = '\n' ] && cp "$work/$name.out" "$data/$name.out"
        elif ! diff -u "$data/$name.out" "$work/$name.out"; then
            echo "transcript $label differs"
            failed=1
        fi
    done
done
exit $failed
