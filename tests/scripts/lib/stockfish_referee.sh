# Sourced by the scripts that measure Tarvok by stockfish, whose Python imports the referee
# (stockfish.py) and the Chess960 start positions (chess960.py) from this folder.
#
#   . "$(dirname "$0")/lib/stockfish_referee.sh"
#   require_engine_and_stockfish BUILD_DIR   sets `build`; exits 77 without stockfish or python3
#   open_engine_folder HASH                  a fresh folder with a tarvok.ini of that table size
#                                            (MB), the current one until it is removed at exit
#   with_referee VAR=VALUE... python3 - <<'PY'
#                                            runs the command with this folder's modules
#                                            importable (and no bytecode written beside them)

referee_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Debian puts stockfish in /usr/games. Without it or python3 the calling script is skipped
# (status 77); without the engine it fails.
require_engine_and_stockfish() {
    export PATH="$PATH:/usr/games"
    build=$(cd "$1" && pwd)
    command -v stockfish >/dev/null || { echo "stockfish not installed: skipped"; exit 77; }
    command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
    [ -x "$build/tarvok" ] || { echo "no $build/tarvok"; exit 1; }
}

open_engine_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    printf '[Engine]\nHash=%s\n' "$1" >"$work/tarvok.ini"
    cd "$work"
}

with_referee() {
    env PYTHONPATH="$referee_lib" PYTHONDONTWRITEBYTECODE=1 "$@"
}
