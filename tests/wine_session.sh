#!/bin/sh
# Starts or ends the Wine session of the Windows build: the one place that does.
#   usage: wine_session.sh start|end PREFIX WINE_FOLDER
# PREFIX is the build's Wine prefix (made at the first start), WINE_FOLDER holds wine64 and
# wineserver. One Wine server serves every program of the session, and stays for a minute
# after the last one has ended. Wine's own system processes (services.exe and the like) start
# with the first program of a session and inherit its output: ctest would wait for them, as if
# that test still ran, until the session ends. Started here, with their output going nowhere,
# they hold no test's or demo's output open.
set -u
[ $# -eq 3 ] || {
    echo "usage: wine_session.sh start|end PREFIX WINE_FOLDER" >&2
    exit 2
}
export WINEPREFIX="$2" WINEDEBUG=-all
wine=$3/wine64
server=$3/wineserver
case $1 in
start)
    # The server is started before any program, so that it keeps the minute; when the session's
    # server already runs, this one ends at once and that one goes on serving.
    mkdir -p "$WINEPREFIX"
    "$server" -p 60 </dev/null >/dev/null 2>&1
    if [ -f "$WINEPREFIX/system.reg" ]; then
        exec "$wine" wineboot </dev/null >/dev/null 2>&1
    fi
    echo "creating the Wine prefix $WINEPREFIX"
    exec "$wine" wineboot --init </dev/null >/dev/null 2>&1
    ;;
end)
    "$server" -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
*)
    echo "usage: wine_session.sh start|end PREFIX WINE_FOLDER" >&2
    exit 2
    ;;
esac
