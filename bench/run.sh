#!/usr/bin/env bash
# Runs every benchmark on a Release build and prints their figures:
# reading (--show --json), applying (--apply), saving (against cp and
# crudini), the memory a save needs at 99,999 lines, the profile document's
# scaling, start-up against a bare Qt
# window, the exit once the last window has gone, the window program against
# the terminal front-end at 2,400 to 99,999 lines, and a site plan applied to
# 200 recorders through the Ansible module next to the tool alone. Needs
# python3; the save benchmark also needs crudini, the memory benchmark
# heaptrack (installed when missing), the start-up benchmark Xvfb,
# the exit benchmark Xvfb, openbox and xdotool (installed when missing), the
# fleet benchmark ansible-core; the
# scale benchmark uses Xvfb and openbox when they are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v crudini >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq crudini
fi
if ! command -v heaptrack >/dev/null || ! command -v zstdcat >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq heaptrack zstd
fi
echo "== reading =="
bench/bench-read.sh "$@"
echo
echo "== applying a JSON description =="
bench/bench-apply.sh "$@"
echo
echo "== saving =="
bench/bench-save.sh "$@"
echo
echo "== memory of a save =="
bench/bench-memory.sh
echo
echo "== profile document =="
bench/bench-profile.sh
echo
echo "== start-up =="
bench/bench-startup.sh
echo
echo "== exit after the last window =="
bench/bench-exit.sh
echo
echo "== window program and terminal at scale =="
bench/bench-scale.sh
echo
echo "== a fleet through the Ansible module =="
bench/bench-fleet.sh
