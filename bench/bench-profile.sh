#!/usr/bin/env bash
# Reports how the profile document scales: loading and reading a 100 MB file
# (of the usual shape and of tiny lines), and saves of growing channel counts,
# whose times should grow in proportion. Prints figures; asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench-profile
if [ ! -f "$build/build.ninja" ]; then
    cmake -S bench/profile -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/profilebench" read-typical 0 "$scratch"
"$build/profilebench" read-tiny-lines 0 "$scratch"
for channels in 2400 4800 9600; do
    "$build/profilebench" save "$channels" "$scratch"
done
