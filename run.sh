#!/usr/bin/env bash
# Builds the monitor and starts it on the simulated example board: in a window
# when a display is reachable, headless (readings on standard output) otherwise.
# Extra arguments go to quentor, e.g. ./run.sh --headless
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target quentor quenctl quensim quensettings queninst \
  quentor_catalogs
# The demonstration keeps its own profile (a short MonitorTimer, see
# docs/monitor.md), so that it never touches the user's real settings.
profile=build-run/QUENTOR.INI
[ -f "$profile" ] || cp ui/example_profile.ini "$profile"
exec build-run/bin/quentor --board sim:sim/scenarios/example.ini --profile "$profile" "$@"
