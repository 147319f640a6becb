#!/usr/bin/env bash
# The folders of src/ are layers: each may include only the folders below it, never one above
# it and never a neighbour on its own level, so that no include circle between folders can
# form. A new folder has to be given its place in the list below.
# Usage: include_layers.sh [BUILD_DIR] (the build directory is not used).
set -euo pipefail
src=$(cd "$(dirname "$0")/../../src" && pwd)

# Lowest first; folders on one level may not include each other.
declare -A level=(
    [board]=0     # the position, game record, FEN and move text
    [movegen]=1   # move generators and attack queries
    [eval]=2      # static evaluation
    [search]=3    # limits, time control, table, ordering, searcher
    [book]=3      # opening book file and builder
    [engine]=4    # the ChessBoard façade
    [tools]=5     # perft, divide and test suites on an engine
    [shell]=6     # protocol sessions, console, command line
)

failed=0
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    if [ -z "${level[$folder]+set}" ]; then
        echo "src/$folder has no place in the layers of tests/scripts/include_layers.sh"
        failed=1
        continue
    fi
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)\/.*/\1/' <<<"$text")
        [ "$target" = "$folder" ] && continue
        if [ -z "${level[$target]+set}" ]; then
            echo "${file#"$src"/}:$line includes unknown folder $target"
            failed=1
        elif [ "${level[$target]}" -ge "${level[$folder]}" ]; then
            echo "${file#"$src"/}:$line: $folder includes $target, which is not below it"
            failed=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" || true)
done
[ "$failed" = 0 ] && echo "every folder of src/ includes only folders below it"
exit $failed
