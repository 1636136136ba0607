#!/usr/bin/env bash
# Builds and runs the whole test suite, builds the Debian package and checks
# it, then runs the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
lw_setup dpkg-dev lintian desktop-file-utils appstream man-db python3 xvfb openbox xdotool ansible-core

lw_build build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release --output-on-failure

(cd build/release && rm -f logger-wizard_*.deb && cpack -G DEB >/dev/null)
lintian --fail-on error --tag-display-limit 0 build/release/logger-wizard_*.deb

lw_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DLOGGER_SANITIZE=ON
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure
