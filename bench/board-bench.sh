#!/bin/sh
# The whole client's CPU share and resident memory, measured from outside
# the process (/proc), with the board busy and idle against the simulator,
# and busy with the wallboard open full screen (1920x1080, on a second
# screen beside the board's).
# Run inside a network namespace of your own when others use the default
# ports:  bench/board-bench.sh [build-dir=build] [seconds=60] [runs=2]
set -eu
build=${1:-build}
seconds=${2:-60}
runs=${3:-2}
client="$build/app/vorlan-client"
sim="$build/tools/sim/vorlan-sim"
[ -x "$client" ] && [ -x "$sim" ] || { echo "build vorlan-client and vorlan-sim first" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill $simpid $clientpid 2>/dev/null; rm -rf "$work"' EXIT INT TERM
simpid=""
clientpid=""
ticks=$(getconf CLK_TCK)

# Two 1920x1080 screens for the offscreen platform: the board on the first,
# the wallboard on the second ("tv").
cat >"$work/screens.json" <<JSON
{ "screens": [
  { "name": "board", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 },
  { "name": "tv", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1 }
] }
JSON
platform="offscreen:configfile=$work/screens.json"

# PainelGeometria for a full-screen wallboard on "tv": the screen's name and
# Qt's saved window geometry (format 3.0, big-endian), in base64.
be32() {
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) \
        $((($1 >> 8) & 255)) $(($1 & 255)))"
}
rect() { be32 "$1"; be32 "$2"; be32 $(($1 + $3 - 1)); be32 $(($2 + $4 - 1)); }
geometry() {
    be32 $((0x1D9D0CB)); printf '\000\003\000\000'
    rect 2020 100 1280 720; rect 2020 100 1280 720 # frame, normal
    be32 1; printf '\000\001' # screen 1, not maximised, full screen
    be32 1920; rect 2020 100 1280 720
}
painel="tv|$(geometry | base64 | tr -d '\n')"

# Processor ticks (user + system) of a process.
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
memory() { awk -v f="$2" '$1 == f { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# One run: $1 busy|idle|wallboard.
run() {
    case "$1" in
    busy) simargs=--all-calls alarms=-1 goal=1.0 open=False ;;
    wallboard) simargs=--all-calls alarms=-1 goal=2.0 open=True ;;
    *) simargs= alarms=0 goal=0.5 open=False ;;
    esac
    mkfifo "$work/sim.in"
    "$sim" $simargs <"$work/sim.in" >"$work/sim.out" 2>/dev/null &
    simpid=$!
    exec 3>"$work/sim.in" # keeps the simulator's input open
    sleep 1
    cat >"$work/settings.ini" <<INI
[General]
IPServidor=127.0.0.1
UsuarioClient=SUPERVISOR
PortaStatus=9501
PortaStatus2=9601
PortaServidor=9502
PortaServidor2=9602
PortaServidorChat=9800
IniWin=0
HabTempoMax=$alarms
TempoMax=00:00:01
HabTempoOcioso=$alarms
TempoOcioso=1
PathGravacoes=$work/recordings
IPLocal=127.0.0.1
HostBD=127.0.0.1
PortaBD=1
UserBD=vorlan
SenhaBD=vorlan
NomeBanco=vorlan
PainelAberto=$open
PainelGeometria=$painel
INI
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    VORLAN_SETTINGS="$work/settings.ini" QT_QPA_PLATFORM="$platform" XDG_RUNTIME_DIR="$work/runtime" \
        HOME="$work/home" "$client" >"$work/client.out" 2>&1 &
    clientpid=$!
    sleep 5 # start-up, and every call past its maximum
    before=$(cputicks $clientpid)
    sleep "$seconds"
    after=$(cputicks $clientpid)
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" -v g="$goal" -v m="$1" \
        -v rss="$(memory $clientpid VmRSS:)" -v hwm="$(memory $clientpid VmHWM:)" \
        -v mg="$([ "$1" = wallboard ] && echo 80 || echo 60)" \
        'BEGIN { printf "%s board, whole client, %d s: CPU %.2f %% of one core (goal < %.1f %%), resident %s MB, peak %s MB (goal < %d MB)\n", m, s, 100 * (a - b) / t / s, g, rss, hwm, mg }'
    grep -v "XDG_RUNTIME_DIR\|propagateSizeHints" "$work/client.out" >&2 || true
    kill $clientpid; wait $clientpid 2>/dev/null || true
    echo quit >&3; exec 3>&-
    wait $simpid 2>/dev/null || true
    rm -f "$work/sim.in"
    simpid="" clientpid=""
}

echo "load average at start: $(cat /proc/loadavg)"
if [ -x "$build/bench/bench_wallboard" ]; then
    echo "wallboard as stored: $(QT_QPA_PLATFORM="$platform" "$build/bench/bench_wallboard" --opens "$painel" 2>/dev/null)"
fi
i=0
while [ $i -lt "$runs" ]; do
    run busy
    run wallboard
    run idle
    i=$((i + 1))
done
