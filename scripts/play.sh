#!/usr/bin/env bash
# Installs what the project needs, builds the game and starts it in a window.
# Extra arguments go to the game (see ./build/app/fletch --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target fletch
exec ./build/app/fletch "$@"
