#!/usr/bin/env bash
# What the very first start costs beside a normal one: quentor --headless on
# the simulated example board, timed from just before the start of the
# process to its first line of readings, then ended with SIGTERM (the normal
# shutdown, settings saved). In each round a first start on no profile at all
# (it shows the two first-start notes and writes the fixed values, Version,
# the window keys and the identity lines) is followed by a normal start on the
# profile that it left behind. Prints one line "first_start" with the median
# of each (milliseconds), their ratio, and every sample.
#
# usage: bench/first_start.sh [--bin DIR] [--rounds N]
#   --bin     folder with quentor (default: build-bench/bin of the source tree)
#   --rounds  number of rounds (default 21)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
bin="$src/build-bench/bin"
rounds=21
while (($#)); do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--rounds N]" >&2; exit 2 ;;
  esac
done
[[ "$rounds" =~ ^[0-9]+$ ]] && ((rounds >= 1)) || { echo "first_start: --rounds takes 1 or more" >&2; exit 2; }
[ -x "$bin/quentor" ] || { echo "first_start: no quentor in $bin" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quentor-first-start-XXXXXX")"
cleanup() {
  [ -x "$bin/quensim" ] && "$bin/quensim" "$work/board.ini" remove >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$src/sim/scenarios/example.ini" "$work/board.ini"

now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "none" }'; }

# Milliseconds from the start of quentor to its first line of readings.
timed_start() {
  local fifo="$work/out" start line pid ms
  rm -f "$fifo"
  mkfifo "$fifo"
  start=$(now_us)
  QUENTOR_NAMESPACE="first-start-$$" "$bin/quentor" --headless --board "sim:$work/board.ini" \
    --profile "$work/QUENTOR.INI" >"$fifo" 2>/dev/null &
  pid=$!
  if IFS= read -r line <"$fifo"; then
    ms=$(awk -v a="$(now_us)" -v b="$start" 'BEGIN {printf "%.1f", (a - b) / 1000}')
  else
    ms=none
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  echo "$ms"
}

first=()
normal=()
for _ in $(seq "$rounds"); do
  rm -f "$work/QUENTOR.INI"
  first+=("$(timed_start)")
  normal+=("$(timed_start)")
done
first_ms=$(printf '%s\n' "${first[@]}" | median)
normal_ms=$(printf '%s\n' "${normal[@]}" | median)
ratio=$(awk -v a="$first_ms" -v b="$normal_ms" 'BEGIN {printf "%.2f", a / b}')
echo "first_start rounds=$rounds first_ms=$first_ms normal_ms=$normal_ms ratio=$ratio"
echo "  first:  ${first[*]}"
echo "  normal: ${normal[*]}"
