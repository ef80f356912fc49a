#!/usr/bin/env bash
# quengraph at rest: its window on a private Xvfb, asking a headless monitor
# on the simulated example board every 2 s (the defaults), for a fixed time,
# once with an empty record and once with a full week of it (302,400 samples
# at 2 s, written before the start, as after a week of use). Reports:
#   cpu_pct       the run time of all its threads (schedstat) in per cent of one
#                 core, from 10 s after the start (the record read) to the end,
#                 with the window showing its default span (1 hour)
#   rss_kib       VmRSS at the end; peak_rss_kib VmHWM (the start included)
#
# usage: bench/graph_at_rest.sh [--bin DIR] [--seconds N]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
bin="$src/build-bench/bin"
seconds=60
while (($#)); do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--seconds N]" >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 20)) || { echo "graph_at_rest: --seconds takes 20 or more" >&2; exit 2; }
for p in quengraph quentor quensim; do
  [ -x "$bin/$p" ] || { echo "graph_at_rest: no $p in $bin" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "graph_at_rest: skipped (no Xvfb)"; exit 0; }

work="$(mktemp -d "${TMPDIR:-/tmp}/quengraph-at-rest-XXXXXX")"
children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$bin/quensim" "$work/board.ini" remove >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t / 1000)); }
run_ns() { local sum=0 t f; for f in /proc/"$1"/task/*/schedstat; do read -r t _ <"$f" && sum=$((sum + t)); done; echo "$sum"; }

cp "$src/sim/scenarios/example.ini" "$work/board.ini"
printf '[QUENTOR]\nVersion=1.50\nNetwork=1\nMonitorTimer=2\n' >"$work/QUENTOR.INI"
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
read -r display <&3
children+=("$!")
port=$((30000 + $$ % 20000))
QUENTOR_NAMESPACE="graph-at-rest-$$" "$bin/quentor" --headless --board "sim:$work/board.ini" \
  --profile "$work/QUENTOR.INI" --udp-port "$port" >"$work/quentor.out" 2>&1 &
children+=("$!")

for variant in empty week; do
  state="$work/xdg-$variant"
  mkdir -p "$state/quentor"
  if [ "$variant" = week ]; then
    # A week at 2 s up to now, in the record's own format (its checksum
    # written by the program itself: quengraph --output reads it back).
    python3 - "$state/quentor/quengraph-127.0.0.1_$port.record" <<'PY'
import sys, time
def fnv(s):
    h = 2166136261
    for c in s.encode():
        h = ((h ^ c) * 16777619) & 0xffffffff
    return h
now = int(time.time() * 1000)
with open(sys.argv[1], "w") as f:
    for i in range(302400 - 1, 0, -1):
        body = "%d 0 %.1f 38.0 30.0 4500 3013 0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02" % (now - i * 2000, 40 + (i % 100) / 10)
        f.write("%s %08x\n" % (body, fnv(body)))
PY
  fi
  DISPLAY=":$display" XDG_STATE_HOME="$state" "$bin/quengraph" "127.0.0.1:$port" >"$work/graph-$variant.log" 2>&1 &
  pid=$!
  children+=("$pid")
  sleep 10
  t0=$(run_ns "$pid"); w0=$(now_ms)
  sleep $((seconds - 10))
  t1=$(run_ns "$pid"); w1=$(now_ms)
  rss=$(awk '/^VmRSS/ {print $2}' /proc/"$pid"/status)
  peak=$(awk '/^VmHWM/ {print $2}' /proc/"$pid"/status)
  cpu=$(awk -v t=$((t1 - t0)) -v w=$((w1 - w0)) 'BEGIN { printf "%.3f", t / (w * 1e6) * 100 }')
  echo "graph_at_rest variant=$variant cpu_pct=$cpu rss_kib=$rss peak_rss_kib=$peak"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
