#!/usr/bin/env bash
# Builds in release mode and runs the large-list benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
BUILD_TYPE=Release "$root/scripts/build.sh" "$root/build-release"
exec "$root/build-release/bin/lottery_bench" "$@"
