# Sourced by the scripts that run Tarvok under xboard on a headless X display.
#
#   . "$(dirname "$0")/lib/headless_xboard.sh"
#   require_engine_and_xboard BUILD_DIR     sets `tarvok`; exits 77 without xboard or Xvfb
#   open_work_folder NAME                   sets `work`: a fresh folder, removed at exit
#   start_private_display FIRST LAST LOG    sets `display` and `xvfb_pid`

# The engine of the build, and xboard and Xvfb (Debian puts xboard in /usr/games): without
# them the calling script is skipped (status 77); without the engine it fails.
require_engine_and_xboard() {
    tarvok="$(cd "$1" 2>/dev/null && pwd)/tarvok"
    export PATH="$PATH:/usr/games"
    local program
    for program in xboard Xvfb; do
        if ! command -v "$program" >/dev/null 2>&1; then
            echo "skipped: $program is not installed"
            exit 77
        fi
    done
    if [ ! -x "$tarvok" ]; then
        echo "no engine at $tarvok" >&2
        exit 1
    fi
}

# Xvfb on the first free display number of FIRST..LAST, logging to LOG: sets `display` (":N")
# and `xvfb_pid` (for the caller to kill at the end); the calling script fails when no display
# could be started.
start_private_display() {
    display=""
    xvfb_pid=""
    local n
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -nolisten tcp -screen 0 800x600x24 >"$3" 2>&1 &
        xvfb_pid=$!
        sleep 0.5
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            display=":$n"
            return 0
        fi
        xvfb_pid=""
    done
    echo "could not start Xvfb" >&2
    exit 1
}

# A fresh folder for the run's files, `work`; at exit the display is stopped and the folder
# removed (KEEP=1 keeps it and says where).
open_work_folder() {
    work=$(mktemp -d "/tmp/tarvok-$1-XXXXXX")
    xvfb_pid=""
    trap close_work_folder EXIT
}
close_work_folder() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ "${KEEP:-0}" = 1 ]; then echo "folder kept: $work"; else rm -rf "$work"; fi
}
