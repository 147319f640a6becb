#!/usr/bin/env bash
# The engine as the other platforms' users get it, played from here: the Windows build
# (mingw-w64) under wine, driven through Linux pipes as fastchess or cutechess on Linux drive a
# .exe, and the aarch64 build under qemu-aarch64. Each is built static in build-cross-PLATFORM
# and goes through scripted sessions:
#   bench        `tarvok bench` ends with the signature's node count (depth given by
#                TARVOK_CROSS_BENCH_DEPTH; unset, the full bench, a few seconds under wine and
#                about twenty under qemu)
#   perft        -perft 5 counts 4865609 leaves
#   transcripts  the recorded UCI, xboard and command-line sessions of
#                tests/scripts/protocol_transcripts.sh, LF and CR LF, equal to the Linux ones
#   live         a clock search (go wtime 3000 btime 3000) answers by itself, with no more
#                input; during go infinite isready is answered and stop obeyed (latencies
#                printed; the limits, 30 to 60 s, are waits for a busy machine, not
#                measures); the same once more with CR LF lines
#   book         a book built by that platform's tarvok-tools in a folder whose name has a
#                blank, loaded from the engine's tarvok.ini and played from
# A platform whose compiler or runner (wine, qemu-user) is missing and cannot be installed is
# skipped, saying why; so is one whose runner cannot start a program here at all. A check that
# fails is run once more, and counts only when it fails again: wine and qemu can stumble for
# reasons of their own, a fault of Tarvok's repeats.
#
#   tests/cross/run.sh [windows|aarch64 ...]
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
. scripts/deps.sh
platforms=${*:-windows aarch64}
bench_depth=${TARVOK_CROSS_BENCH_DEPTH:-}
export WINEDEBUG=${WINEDEBUG:--all}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
say() { echo "cross: $*"; }

# ---- The live session: one engine over pipes, lines sent as they are needed ------------------
# Reads the engine's lines until one starts with $1, for at most $2 seconds; the time it took is
# left in $waited (milliseconds). False on a timeout or the end of the output.
expect() {
    local started reply
    started=$(now_ms)
    while IFS= read -r -t "$2" reply <&6; do
        reply=${reply%$'\r'}
        printf '%s\n' "$reply" >>"$transcript"
        if [[ $reply == "$1"* ]]; then
            waited=$(($(now_ms) - started))
            return 0
        fi
    done
    echo "   no '$1' within $2 s" >>"$transcript"
    return 1
}
send() { printf "%s$ending" "$1" >&5 2>/dev/null; }

live() { # $1: line ending
    local ending=$1 pid status=0
    coproc ENGINE { cd "$work" && exec "${runner[@]}" "$engine" 2>/dev/null; }
    pid=$ENGINE_PID
    exec 5>&"${ENGINE[1]}" 6<&"${ENGINE[0]}"
    {
        send uci && expect uciok 60 &&
            send "position startpos moves e2e4" && send "go wtime 3000 btime 3000" &&
            expect bestmove 60 && local clock=$waited &&
            send "position startpos" && send "go infinite" && sleep 0.5 &&
            send isready && expect readyok 30 && local ready=$waited && sleep 0.2 &&
            send stop && expect bestmove 30 && local stop=$waited &&
            send "isready" && expect readyok 30 && send quit
    } || status=1
    exec 5>&-
    # An engine that does not end at quit (or at the end of its input) is a fault too.
    if ! timeout 20 cat <&6 >/dev/null; then
        echo "   the engine did not end" >>"$transcript"
        status=1
        kill "$pid" 2>/dev/null
    fi
    exec 6<&-
    wait "$pid" 2>/dev/null
    [ $status -eq 0 ] &&
        say "  live ($([ "$ending" = '\n' ] && echo LF || echo CR LF)): go wtime 3000 btime 3000 answered after $clock ms; during go infinite isready answered in $ready ms, stop obeyed in $stop ms"
    return $status
}

# ---- The checks ----------------------------------------------------------------------------
check_bench() {
    local last
    last=$( (cd "$work" && timeout 600 "${runner[@]}" "$engine" bench $bench_depth 2>&1) | tr -d '\r' |
        tee "$transcript" | tail -2 | head -1)
    if [ -z "$bench_depth" ]; then
        [ "$last" = "$TARVOK_BENCH_SIGNATURE nodes" ]
    else # a shallower bench has no signature to compare with: the Linux engine's count is it
        [ "$last" = "$("$root/build/tarvok" bench $bench_depth 2>/dev/null | tail -2 | head -1)" ]
    fi && say "  bench ${bench_depth:-(full depth)}: $last"
}

check_perft() {
    (cd "$work" && timeout 300 "${runner[@]}" "$engine" -perft 5 2>&1) | tr -d '\r' >"$transcript"
    grep -Eq '^ *5\. +4865609 ' "$transcript" && say "  perft 5: 4865609 leaves"
}

check_transcripts() {
    TARVOK_ENGINE=$engine TARVOK_RUNNER="${runner[*]}" \
        timeout 600 bash tests/scripts/protocol_transcripts.sh "$dir" >"$transcript" 2>&1 &&
        say "  transcripts: UCI, xboard (LF and CR LF) and command line equal to the recorded ones"
}

check_live() { live '\n' && live '\r\n'; }

check_book() {
    local books="$work/my books" folder="$work/engine folder" answer
    mkdir -p "$books" "$folder"
    for game in 1 2 3; do
        printf '[Event "g%d"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n' $game
    done >"$books/three games.pgn"
    (cd "$books" && timeout 60 "${runner[@]}" "$tools" book build "three games.pgn" "tarvok book.bin" \
        --plies 6 --min-games 1 >/dev/null 2>&1)
    printf '[Engine]\nHash=16\nBook=1\nBookFile=../my books/tarvok book.bin\n' >"$folder/tarvok.ini"
    answer=$( (printf 'uci\nposition startpos moves e2e4\ngo depth 3\n'; sleep 3; echo quit) |
        (cd "$folder" && timeout 60 "${runner[@]}" "$engine" 2>/dev/null) | tr -d '\r' |
        tee "$transcript")
    grep -q '^info string book \.\./my books/tarvok book\.bin loaded: [1-9]' <<<"$answer" &&
        grep -q '^bestmove e7e5' <<<"$answer" &&
        say "  book: loaded from \"my books\", its move e7e5 played"
}

# ---- One platform -----------------------------------------------------------------------------
faults=0
skipped=()
run_checks() {
    local check
    for check in bench perft transcripts live book; do
        work=$(mktemp -d)
        transcript=$work/transcript
        printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"
        if ! "check_$check"; then
            say "  $check failed once; again"
            rm -rf "$work"
            work=$(mktemp -d)
            transcript=$work/transcript
            printf '[Engine]\nHash=16\nBook=0\n' >"$work/tarvok.ini"
            if ! "check_$check"; then
                say "  $check FAILED on $platform:"
                sed 's/^/    /' "$transcript" | tail -40
                faults=$((faults + 1))
            fi
        fi
        rm -rf "$work"
    done
}

for platform in $platforms; do
    case $platform in
    windows)
        target=windows-x86-64 compiler=x86_64-w64-mingw32-g++-posix package=g++-mingw-w64-x86-64
        runner=(wine) runner_packages=(wine wine64) exe=.exe ;;
    aarch64)
        target=linux-aarch64 compiler=aarch64-linux-gnu-g++ package=g++-aarch64-linux-gnu
        runner=(qemu-aarch64) runner_packages=(qemu-user) exe="" ;;
    *)
        say "no platform $platform (windows, aarch64)"
        exit 2
        ;;
    esac
    say "$platform"
    if ! command -v "$compiler" >/dev/null 2>&1 && ! tarvok_install "$package"; then
        say "$platform SKIPPED: no $compiler, and $package cannot be installed here"
        skipped+=("$platform")
        continue
    fi
    if ! command -v "${runner[0]}" >/dev/null 2>&1 && ! tarvok_install "${runner_packages[@]}"; then
        say "$platform SKIPPED: no ${runner[0]}, and ${runner_packages[*]} cannot be installed here"
        skipped+=("$platform")
        continue
    fi
    dir=$root/build-cross-$platform
    # wine keeps its Windows settings in a folder of its own: this build's, not the user's.
    export WINEPREFIX=$dir/wine
    if ! TARVOK_TARGET=$target TARVOK_PGO=off TARVOK_DIR=$dir TARVOK_QUIET=1 scripts/build \
        >/dev/null; then
        say "$platform: the build FAILED"
        faults=$((faults + 1))
        continue
    fi
    engine=$dir/tarvok$exe tools=$dir/tarvok-tools$exe
    # Whether the runner can start a program here at all (wine without its prefix, qemu without
    # binfmt or memory): that is no fault of Tarvok's.
    started=$( (timeout 300 "${runner[@]}" "$engine" -perft 1 </dev/null 2>&1) | tr -d '\r')
    if ! grep -Eq '^ *1\. +20 ' <<<"$started"; then
        if grep -q 'Tarvok\|depth' <<<"$started"; then
            say "$platform: -perft 1 FAILED:"
            printf '%s\n' "$started" | sed 's/^/    /' | head -20
            faults=$((faults + 1))
        else
            say "$platform SKIPPED: ${runner[0]} cannot start programs here: $(head -1 <<<"$started")"
            skipped+=("$platform")
        fi
        continue
    fi
    run_checks
done

if [ $faults -gt 0 ]; then
    say "$faults check(s) failed"
    exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
    say "every check that ran passed; skipped: ${skipped[*]}"
else
    say "every check passed"
fi
