#!/usr/bin/env bash
# Installs what is missing, builds only what the operator needs (the program, lottery-verify, the
# workbooks' reader and the application folder) and starts the program. Its own build folder,
# build-run/, without the tests and the benchmark, so it never disturbs a test build.
#
#   scripts/run.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-run}"
"$root/scripts/install-deps.sh" --program
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" \
  -DLOTTERY_BUILD_TESTS=OFF -DLOTTERY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target lottery lottery-verify lottery-sheet-reader lottery_app_folder
exec "$build/bin/lottery"
