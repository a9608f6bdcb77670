#!/bin/sh
# Runs a command on a loaded machine: N busy loops (by default one per core)
# spin beside it, at the command's own priority unless -p gives them a
# niceness, and stop when it ends, however it ends. Its exit code is the
# command's.
#
#   tools/busy.sh [-n N] [-p NICENESS] [--] command [arguments...]
#   tools/busy.sh [-n N] [-p NICENESS] -t SECONDS   (the load alone, that long)
#
# For trying what a test does on a busy machine: a case that waits for a
# time rather than for what it means shows here.
set -eu
loops=$(nproc)
niceness=0
seconds=
while [ $# -gt 0 ]; do
    case "$1" in
    -n) loops=$2; shift 2 ;;
    -p) niceness=$2; shift 2 ;;
    -t) seconds=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [-n N] [-p NICENESS] [-t SECONDS] [--] command [arguments...]" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ -z "$seconds" ] && [ $# -eq 0 ]; then
    echo "usage: $0 [-n N] [-p NICENESS] [-t SECONDS] [--] command [arguments...]" >&2
    exit 2
fi

pids=
stop() {
    # Only the loops started here.
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    pids=
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

i=0
while [ "$i" -lt "$loops" ]; do
    nice -n "$niceness" sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done

if [ -n "$seconds" ]; then
    # In the background, so that a signal ends the wait at once.
    sleep "$seconds" &
    pids="$pids $!"
    wait "$!"
    exit 0
fi
status=0
"$@" || status=$?
exit "$status"
