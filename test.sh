#!/usr/bin/env bash
# Builds everything from scratch and runs every test tier, then the unit and
# sim tiers again under AddressSanitizer + UndefinedBehaviorSanitizer, the
# threaded tests under ThreadSanitizer, and the fuzz targets for a short
# fixed number of runs, and last the package tier (scripts/package-test.sh).
#   ./test.sh           everything
#   ./test.sh package   the package tier alone
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
if [ "${1:-}" = package ]; then
  exec scripts/package-test.sh
fi

echo "== build (warnings as errors)"
rm -rf build
cmake -S . -B build -DQUENTOR_WERROR=ON -DQUENTOR_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit and sim tiers"
rm -rf build-asan
cmake -S . -B build-asan -DQUENTOR_WERROR=ON -DQUENTOR_WITH_QT=OFF \
  -DQUENTOR_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -L '^(unit|sim)$'

echo "== ThreadSanitizer: threaded tests"
rm -rf build-tsan
cmake -S . -B build-tsan -DQUENTOR_WERROR=ON -DQUENTOR_WITH_QT=OFF \
  -DQUENTOR_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L '^tsan$'

if command -v clang++ >/dev/null; then
  echo "== fuzz targets (libFuzzer, fixed number of runs)"
  rm -rf build-fuzz
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUENTOR_FUZZ=ON -DQUENTOR_WITH_QT=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs"
  ctest --test-dir build-fuzz --output-on-failure -L '^fuzz$'
fi
echo "== package tier: Debian packages, lintian, the installed programs"
scripts/package-test.sh
echo "== all tests passed"
