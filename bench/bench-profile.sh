#!/usr/bin/env bash
# Reports how the profile document scales: loading and reading a 100 MB file
# (of the usual shape and of tiny lines), and saves of growing channel counts,
# whose times should grow in proportion. Prints figures; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
lw_setup
lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
driver=build/release/bench/profilebench
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$driver" read-typical 0 "$scratch"
"$driver" read-tiny-lines 0 "$scratch"
for channels in 2400 4800 9600; do
    "$driver" save "$channels" "$scratch"
done
