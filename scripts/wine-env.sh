# Sourced by test.sh and run.sh: a Wine prefix of our own under build/, a virtual X display
# when one is needed, and the clean-up of both. Wine facts behind these steps are in the
# team's Wine notes: overrides that skip the Mono and Gecko installers, an unmanaged X11
# driver (no window manager under Xvfb), and a keep-alive process during test runs.

zabrin_xvfb_pid=""
zabrin_xvfb_starter=""
zabrin_keepalive_pid=""

# Starts Xvfb on a free display number and exports DISPLAY. Xvfb runs in a session of its
# own: a terminal's Ctrl+C or hang-up, which reach its whole foreground process group, must
# not take the display away from a program that is still shutting down on it. The display is
# stopped by zabrin_cleanup, after everything that drew on it.
zabrin_start_xvfb() {
    local displayfile
    displayfile=$(mktemp)
    # setsid execs Xvfb in place when this shell is not a process group leader (a script);
    # otherwise (an interactive shell with job control) it forks, and waits for Xvfb (-w) so
    # that $! lives exactly as long as Xvfb does.
    setsid -w Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" \
        >/dev/null 2>&1 &
    zabrin_xvfb_starter=$!
    local tries=0
    until [[ -s "$displayfile" ]]; do
        if ! kill -0 "$zabrin_xvfb_starter" 2>/dev/null || ((tries++ > 100)); then
            echo "Xvfb did not start" >&2
            rm -f "$displayfile"
            return 1
        fi
        sleep 0.1
    done
    local number
    number=$(head -n1 "$displayfile")
    rm -f "$displayfile"
    export DISPLAY=":$number"
    zabrin_xvfb_pid=$zabrin_xvfb_starter
    if [[ "$(cat "/proc/$zabrin_xvfb_starter/comm" 2>/dev/null)" != Xvfb ]]; then
        zabrin_xvfb_pid=$(pgrep -P "$zabrin_xvfb_starter" -x Xvfb || echo "$zabrin_xvfb_starter")
    fi
}

# What a ready prefix's stamp holds; a prefix made by an older version of the steps below
# is made anew.
zabrin_prefix_version=2

# Points Wine at the prefix $1 and creates it there unless it is ready. With "fresh" as $2
# an existing prefix is thrown away first.
zabrin_wine_prefix() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local stamp="$WINEPREFIX/.zabrin-ready"
    if [[ "${2:-}" == fresh ]]; then
        rm -rf "$WINEPREFIX"
    fi
    if [[ "$(cat "$stamp" 2>/dev/null)" == "$zabrin_prefix_version" ]]; then
        return 0
    fi
    rm -rf "$WINEPREFIX"
    echo "making a Wine prefix in $WINEPREFIX (once; about half a minute)" >&2
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    # No debugger for a crashing program: Wine's own (winedbg --auto) can hang for good,
    # where an empty command fails to start and the program ends at once with an error.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /d '' /f >/dev/null 2>&1
    wineserver -w
    echo "$zabrin_prefix_version" >"$stamp"
}

# Keeps one Wine process (and so Wine's desktop) alive: each test then starts in about
# 0.1 s instead of bringing the desktop up anew. $1 is the keep-alive program. Returns once
# the desktop is up, so that Wine's server and desktop processes belong to these two
# programs (whose output goes nowhere) and never hold a test's output pipe open.
zabrin_start_keepalive() {
    wine "$1" >/dev/null 2>&1 &
    zabrin_keepalive_pid=$!
    wine "$1" --once >/dev/null 2>&1
}

# Ends what the functions above started: the keep-alive process, this prefix's wineserver
# (which exits by itself once no program runs) and Xvfb.
zabrin_cleanup() {
    if [[ -n "$zabrin_keepalive_pid" ]]; then
        kill "$zabrin_keepalive_pid" 2>/dev/null || true
        wait "$zabrin_keepalive_pid" 2>/dev/null || true
        zabrin_keepalive_pid=""
    fi
    if [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]]; then
        timeout 60 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true
    fi
    if [[ -n "$zabrin_xvfb_pid" ]]; then
        kill "$zabrin_xvfb_pid" 2>/dev/null || true
        wait "$zabrin_xvfb_starter" 2>/dev/null || true
        zabrin_xvfb_pid=""
        zabrin_xvfb_starter=""
    fi
}

# On a machine without the ALSA sequencer (no sound cards, as in containers and CI) there is
# no MIDI port to offer, and Wine's ALSA driver only fills the terminal with ALSA's own
# complaints ("cannot find card '0'", "Unknown PCM default") each time a program starts: leave
# that driver out, and say once, plainly, what that means.
zabrin_quiet_without_sound() {
    if [[ ! -e /dev/snd/seq ]]; then
        export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv=d"
        echo "${1:-wine-env}: no ALSA sequencer on this machine (/dev/snd/seq), so no MIDI output" \
            "ports; Wine's ALSA driver is left out" >&2
    fi
}
