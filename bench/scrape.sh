#!/usr/bin/env bash
# One scrape of many monitors through quenexporter, with 10 % of them silent:
#   - 1000 lightweight responders (fleet_responder, one UDP socket each);
#   - 100 real monitors (quentor --headless on simulated boards, Network 1),
#     10 of them stopped with SIGSTOP.
#   - HUGE (4000) responders, 10 % silent, scraped MANY (100) times, for the
#     exporter's resident memory after them;
# and, for comparison, the same responders all answering.
# Each fleet is scraped once to warm up, then ROUNDS times with curl; the
# median, lowest and highest wall time of a scrape (curl's time_total), the
# exporter's own quentor_exporter_scrape_duration_seconds, its CPU time per
# scrape (its threads' /proc/PID/task/*/schedstat over the rounds) and its resident
# memory after them (VmRSS) are printed. Beside each fleet of responders, its
# floor: fleet_asker asks the same targets through one socket, without HTTP
# (a "floor" line).
#
# usage: bench/scrape.sh --bin DIR [--rounds N] [--timeout MS] [--large N] [--small N]
#                        [--huge N] [--many N]
set -euo pipefail

usage() {
  echo "usage: $0 --bin DIR [--rounds N] [--timeout MS] [--large N] [--small N]" >&2
  exit 2
}
bin=""
rounds=5
timeout=500
large=1000
small=100
huge=4000
many=100
while (($#)); do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --large) large="$2"; shift 2 ;;
    --small) small="$2"; shift 2 ;;
    --huge) huge="$2"; shift 2 ;;
    --many) many="$2"; shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$bin" ] || usage
here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
ulimit -n "$(ulimit -Hn)"

work="$(mktemp -d "${TMPDIR:-/tmp}/quentor-scrape-XXXXXX")"
pids=()
stopped=()
cleanup() {
  local pid
  for pid in "${stopped[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for f in "$work"/board*.ini; do [ -e "$f" ] && "$bin/quensim" "$f" remove >/dev/null 2>&1 || true; done
  [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

# exporter NAME TARGETS_FILE: starts quenexporter on a free port; sets $port
# and $exporter_pid.
exporter() {
  "$bin/quenexporter" --listen 127.0.0.1:0 --timeout "$timeout" --targets "$2" 2>"$work/$1.err" &
  pids+=("$!")
  exporter_pid=$!
  port=""
  for _ in $(seq 500); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/$1.err")
    [ -n "$port" ] && return 0
    sleep 0.01
  done
  echo "scrape.sh: quenexporter did not start: $(cat "$work/$1.err")" >&2
  exit 1
}

# cpu_ns PID: the time a process's threads have been on a CPU so far, in ns
# (its threads live as long as it does).
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%.0f\n", t }'; }

# measure KIND COUNT SILENT [ROUNDS]: the scrapes of the exporter on $port.
measure() {
  local kind="$1" count="$2" silent="$3" n_rounds="${4:-$rounds}" times=() exp=() t up down cpu0 cpu1
  curl -s -o /dev/null "http://127.0.0.1:$port/metrics"  # warm-up
  cpu0=$(cpu_ns "$exporter_pid")
  for _ in $(seq "$n_rounds"); do
    t=$(curl -s -o "$work/metrics.txt" -w '%{time_total}' "http://127.0.0.1:$port/metrics")
    times+=("$t")
    exp+=("$(awk '$1 == "quentor_exporter_scrape_duration_seconds" { print $2 }' "$work/metrics.txt")")
  done
  cpu1=$(cpu_ns "$exporter_pid")
  up=$(grep -c '^quentor_up{.*} 1$' "$work/metrics.txt" || true)
  down=$(grep -c '^quentor_up{.*} 0$' "$work/metrics.txt" || true)
  printf '%s\n' "${times[@]}" | sort -g >"$work/times.txt"
  printf '%s\n' "${exp[@]}" | sort -g >"$work/exp.txt"
  local n=${#times[@]}
  local mid=$(((n + 1) / 2))
  echo "scrape kind=$kind targets=$count silent=$silent timeout_ms=$timeout up=$up down=$down" \
    "median_s=$(sed -n "${mid}p" "$work/times.txt") min_s=$(head -1 "$work/times.txt")" \
    "max_s=$(tail -1 "$work/times.txt") exporter_median_s=$(sed -n "${mid}p" "$work/exp.txt")" \
    "bytes=$(wc -c <"$work/metrics.txt") rounds=$n" \
    "cpu_ms=$(awk -v t=$((cpu1 - cpu0)) -v n="$n" 'BEGIN { printf "%.1f", t / 1e6 / n }')" \
    "rss_kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$exporter_pid/status")"
}

# responders NAME COUNT PERCENT [ROUNDS]: COUNT lightweight responders,
# PERCENT of them silent; the floor first, then the exporter.
responders() {
  local name="$1" count="$2" percent="$3" n_rounds="${4:-$rounds}" responder
  "$bin/fleet_responder" --count "$count" --silent-percent "$percent" --targets "$work/$name.targets" \
    >"$work/$name.out" &
  responder=$!
  pids+=("$responder")
  for _ in $(seq 500); do grep -q '^ready' "$work/$name.out" 2>/dev/null && break; sleep 0.01; done
  echo "$("$bin/fleet_asker" --targets "$work/$name.targets" --timeout "$timeout" --rounds "$rounds")" \
    "silent=$((count * percent / 100)) timeout_ms=$timeout"
  exporter "$name" "$work/$name.targets"
  measure responders "$count" $((count * percent / 100)) "$n_rounds"
  kill "$exporter_pid" "$responder" 2>/dev/null || true
}

# 1. lightweight responders: 10 % silent, and all answering; then the large
#    fleet, scraped many times
responders large "$large" 10
responders large_all "$large" 0
responders huge "$huge" 10 "$many"

# 2. real monitors
silent_small=$((small / 10))
mkdir -p "$work/config"
printf '[QUENTOR]\nVersion=1.50\nNetwork=1\nMonitorTimer=3600\n' >"$work/QUENTOR.INI"
mapfile -t ports < <("$bin/fleet_responder" --free-ports "$small")
monitor_pids=()
: >"$work/small.targets"
for i in $(seq 0 $((small - 1))); do
  cp "$src/sim/scenarios/example.ini" "$work/board$i.ini"
  cp "$work/QUENTOR.INI" "$work/QUENTOR$i.INI"
  QUENTOR_NAMESPACE="scrape-$$-$i" XDG_CONFIG_HOME="$work/config" \
    "$bin/quentor" --headless --board "sim:$work/board$i.ini" --profile "$work/QUENTOR$i.INI" \
    --udp-port "${ports[$i]}" >/dev/null 2>"$work/quentor$i.err" &
  pids+=("$!")
  monitor_pids+=("$!")
  echo "127.0.0.1:${ports[$i]}" >>"$work/small.targets"
done
# A request sent before a monitor's server is bound is lost: ask again.
for i in $(seq 0 $((small - 1))); do
  answered=""
  for _ in $(seq 300); do
    if "$bin/quenctl" --timeout 200 "127.0.0.1:${ports[$i]}" test >/dev/null 2>&1; then answered=1; break; fi
  done
  [ -n "$answered" ] || { echo "scrape.sh: monitor $i did not answer: $(cat "$work/quentor$i.err")" >&2; exit 1; }
done
# Every tenth one stops answering (its port stays bound).
for i in $(seq 9 10 $((small - 1))); do
  kill -STOP "${monitor_pids[$i]}"
  stopped+=("${monitor_pids[$i]}")
done
exporter small "$work/small.targets"
measure monitors "$small" "$silent_small"
