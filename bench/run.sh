#!/usr/bin/env bash
# Runs every benchmark on a Release build and prints their figures:
# reading (--show --json), applying (--apply), saving (against cp and crudini) and the profile
# document's scaling. Needs python3; the save benchmark also needs crudini.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v crudini >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq crudini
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
echo "== profile document =="
bench/bench-profile.sh
echo
echo "== start-up =="
bench/bench-startup.sh
