#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh            optimised build
#   scripts/test.sh sanitize   the same under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
# A build folder made by another compiler is reconfigured on the second try.
cmake --preset "$preset" >/dev/null || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
