#!/usr/bin/env bash
# Installs what the project needs, builds, and runs every test: a normal build, then the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then a smoke run of the
# game itself (headless and with an off-screen window).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

echo "== tests"
export SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== smoke"
smoke=$(mktemp -d)
trap 'rm -rf "$smoke"' EXIT
./build/app/fletch --headless --frames 600 --consent accept --prefs "$smoke/prefs.sqlite3"
./build/app/fletch prefs dump --prefs "$smoke/prefs.sqlite3"
SDL_VIDEODRIVER=offscreen ./build/app/fletch --frames 30 --consent accept --prefs "$smoke/prefs.sqlite3"

if [ "${FLETCH_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== tests under ASan + UBSan"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFLETCH_SANITIZE=ON \
        -DFLETCH_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  # Windowed runs load the system's D-Bus library, which keeps memory for the process's life.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

  echo "== fuzz the data loaders (ASan + UBSan, a bounded run of about a minute)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ./build-asan/tests/fletch_fuzz --runs 2500 --seed 1 --out build-asan/fuzz-findings \
    data tests/fuzz/corpus
fi
echo "== all tests passed"
