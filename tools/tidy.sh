#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the program's sources, using
# the compile commands of the Release build. Prints findings; exits 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/setup.sh
lw_setup
lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
found=0
for f in $(git ls-files 'src/*.cpp'); do
    if clang-tidy -p build/release --quiet "$f" 2>/dev/null | grep -E 'warning:|error:'; then
        found=1
    fi
done
exit $found
