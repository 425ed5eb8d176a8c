#!/bin/sh
# The whole client's CPU share and resident memory, measured from outside
# the process (/proc), with the board busy and idle against the simulator.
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

# Processor ticks (user + system) of a process.
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
memory() { awk -v f="$2" '$1 == f { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# One run: $1 busy|idle.
run() {
    if [ "$1" = busy ]; then
        simargs=--all-calls alarms=-1 goal=1.0
    else
        simargs= alarms=0 goal=0.5
    fi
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
INI
    mkdir -p "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    VORLAN_SETTINGS="$work/settings.ini" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
        HOME="$work/home" "$client" >"$work/client.out" 2>&1 &
    clientpid=$!
    sleep 5 # start-up, and every call past its maximum
    before=$(cputicks $clientpid)
    sleep "$seconds"
    after=$(cputicks $clientpid)
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$seconds" -v g="$goal" -v m="$1" \
        -v rss="$(memory $clientpid VmRSS:)" -v hwm="$(memory $clientpid VmHWM:)" \
        'BEGIN { printf "%s board, whole client, %d s: CPU %.2f %% of one core (goal < %.1f %%), resident %s MB, peak %s MB (goal < 60 MB)\n", m, s, 100 * (a - b) / t / s, g, rss, hwm }'
    grep -v "XDG_RUNTIME_DIR\|propagateSizeHints" "$work/client.out" >&2 || true
    kill $clientpid; wait $clientpid 2>/dev/null || true
    echo quit >&3; exec 3>&-
    wait $simpid 2>/dev/null || true
    rm -f "$work/sim.in"
    simpid="" clientpid=""
}

echo "load average at start: $(cat /proc/loadavg)"
i=0
while [ $i -lt "$runs" ]; do
    run busy
    run idle
    i=$((i + 1))
done
