#!/usr/bin/env bash
# Builds and runs the whole test suite, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
lw_setup

lw_build build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure

lw_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLOGGER_SANITIZE=ON
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure
