#!/usr/bin/env bash
# Installs what is missing and runs the whole test suite twice: in a normal
# build, then built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== normal build =="
"$root/scripts/build.sh" "$root/build" -DLOTTERY_WARNINGS_AS_ERRORS=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DLOTTERY_WARNINGS_AS_ERRORS=ON -DLOTTERY_SANITIZE=ON -DLOTTERY_BUILD_BENCH=OFF
# The browser test (label browser) and the office tier (files opened by LibreOffice Calc) run once,
# in the normal build: they check the page and what other programs make of our files, not the C++.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE "browser|office"
echo "All tests passed in both builds."
