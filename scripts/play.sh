#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Options go to the game:
#   scripts/play.sh --lang ru
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target nightwail
exec build/release/app/nightwail "$@"
