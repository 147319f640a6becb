# Sourced by the scripts that run xboard headless: starts Xvfb on the first free display
# number of FIRST..LAST, logging to LOG. Sets `display` (":N", empty when none could be
# started) and `xvfb_pid` (for the caller to kill at the end).
#
#   . tests/scripts/lib/private_display.sh; start_private_display FIRST LAST LOG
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
    return 1
}
