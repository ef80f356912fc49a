#!/usr/bin/env bash
# The monitor at rest: runs quentor on the simulated example board for a fixed
# time at its default intervals (MonitorTimer 60 s, AnimeTimer 300 ms,
# MonitorWait 0) and reports what it costs the machine:
#   cpu_s           user + system CPU seconds of the process (all threads), in
#                   clock ticks (10 ms): too coarse for a monitor at rest, so also
#   cpu_pct         the run time of all its threads (schedstat, nanoseconds) in
#                   per cent of one core, over the whole run, and
#   steady_cpu_pct  the same from 5 s after the start to the end
#   peak_rss_kib    VmHWM, the peak resident set
#   wakeups_per_s   voluntary + nonvoluntary context switches of all threads per
#                   second, over the whole run
#   steady_per_s    the same from 5 s after the start to the end (start-up left out)
#   first_ms        from the start of the process to its first readings, with the
#                   profile that an earlier run left behind
#   first_start_ms  the same for the very first start on a profile of only
#                   Version=1.50 (it writes its fixed values back first)
#   first_net_ms    (headless) the median of 5 starts to the first line with
#                   Network=1 (the server and its icon set up before it)
# and a line "at_rest floor" with what the machine gives any program:
#   help_ms         the median of 5 runs of `quentor --help` (loading the
#                   program and its libraries, printing, ending)
#   idle_rss_kib    the resident set of baseline_server, a C++ program of the
#                   same libraries that waits in recvfrom (when built beside)
# and, below each line, the steady wake-ups per second of each thread (by name).
#
# usage: bench/at_rest.sh [--bin DIR] [--seconds N] [--variant headless|qt|both]
#   --bin      folder with quentor (default: build-bench/bin of the source tree)
#   --seconds  length of each run (default 60)
#   --variant  headless: quentor --headless, first_ms = its first line of readings;
#              qt: the Qt window under Xvfb with icewm (skipped when Xvfb or icewm
#              is missing); first_ms = the first measurement, seen as the first
#              MonitorDebug line of raw registers on standard output (the one
#              setting changed from the defaults);
#              both (default).
# One line per variant, key=value pairs, beginning with "at_rest".
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
bin="$src/build-bench/bin"
seconds=60
variant=both
while (($#)); do
  case "$1" in
    --bin) bin="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --variant) variant="$2"; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--seconds N] [--variant headless|qt|both]" >&2; exit 2 ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && ((seconds >= 10)) || { echo "at_rest: --seconds takes 10 or more" >&2; exit 2; }
[[ "$variant" =~ ^(headless|qt|both)$ ]] || { echo "at_rest: unknown variant $variant" >&2; exit 2; }
[ -x "$bin/quentor" ] || { echo "at_rest: no quentor in $bin" >&2; exit 1; }

clk_tck=$(getconf CLK_TCK)
work="$(mktemp -d "${TMPDIR:-/tmp}/quentor-at-rest-XXXXXX")"
children=()
cleanup() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -x "$bin/quensim" ] && "$bin/quensim" "$work/board.ini" remove >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Microseconds of $EPOCHREALTIME (bash 5), without forking.
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }

# Writes the time of the first line on its input to $1 and keeps the rest in $2.
stamp_first_line() {
  local line
  if IFS= read -r line; then
    now_us >"$1"
    printf '%s\n' "$line" >"$2"
    cat >>"$2"
  fi
}

# Sum of the context switches of every thread of $1 (those alive now).
context_switches() {
  local sum=0 task key value
  for task in /proc/"$1"/task/*; do
    while read -r key value; do
      case "$key" in
        voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) sum=$((sum + value)) ;;
      esac
    done <"$task/status" 2>/dev/null || true
  done
  echo "$sum"
}

# "TID NAME SWITCHES" for every thread of $1 alive now.
switches_by_thread() {
  local task name key value sum
  for task in /proc/"$1"/task/*; do
    name=$(<"$task/comm") 2>/dev/null || continue
    sum=0
    while read -r key value; do
      case "$key" in
        voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) sum=$((sum + value)) ;;
      esac
    done <"$task/status" 2>/dev/null || true
    echo "${task##*/} ${name// /_} $sum"
  done
}

# utime + stime of the whole process, in clock ticks (fields 14 and 15 of stat,
# counted after the command name, which may hold blanks).
cpu_ticks() {
  local stat rest
  stat=$(<"/proc/$1/stat")
  rest=${stat##*) }
  set -- $rest
  echo $((${12} + ${13}))
}

# Nanoseconds that the threads of $1 alive now have run (schedstat's first field).
cpu_ns() {
  local sum=0 task ns rest
  for task in /proc/"$1"/task/*; do
    read -r ns rest <"$task/schedstat" 2>/dev/null || continue
    sum=$((sum + ns))
  done
  echo "$sum"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "none" }'; }

peak_rss_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
thread_count() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }

# start_quentor DIR TAG QUENTOR_ARGS...: starts the monitor of DIR in the
# background; sets $pid and $start; the time of its first line goes to DIR/TAG.first.
start_quentor() {
  local dir="$1" tag="$2"
  shift 2
  start=$(now_us)
  QUENTOR_NAMESPACE="at-rest-$$-${dir##*/}" XDG_CONFIG_HOME="$dir/config" \
    "$bin/quentor" --board "sim:$work/board.ini" --profile "$dir/QUENTOR.INI" "$@" \
    > >(stamp_first_line "$dir/$tag.first" "$dir/$tag.stdout") 2>"$dir/$tag.stderr" &
  pid=$!
  children+=("$pid")
}

# Milliseconds from $2 (microseconds) to the time in file $1, or "none".
ms_since() {
  if [ -s "$1" ]; then awk -v a="$(<"$1")" -v b="$2" 'BEGIN {printf "%.1f", (a - b) / 1000}'; else echo none; fi
}

# run_variant NAME PROFILE_EXTRA QUENTOR_ARGS...
run_variant() {
  local name="$1" extra="$2"
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir/config"
  printf '[QUENTOR]\nVersion=1.50\n%s' "$extra" >"$dir/QUENTOR.INI"

  # A first start writes the fixed values and the identity lines back to the
  # profile, each key by an atomic replacement with two fsyncs, before its
  # first readings. It runs to its first line; the measured run then starts
  # with the profile that a monitor leaves behind, as every later start does.
  local start pid first_start_ms
  start_quentor "$dir" first-start "$@"
  for _ in $(seq 200); do [ -s "$dir/first-start.first" ] && break; sleep 0.05; done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  first_start_ms=$(ms_since "$dir/first-start.first" "$start")

  start_quentor "$dir" run "$@"
  sleep 5
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "at_rest: quentor ($name) ended early:" >&2
    cat "$dir/run.stderr" >&2
    return 1
  fi
  local switches5 t5 ns5
  switches5=$(context_switches "$pid")
  ns5=$(cpu_ns "$pid")
  switches_by_thread "$pid" >"$dir/threads5"
  t5=$(now_us)
  sleep $((seconds - 5))
  local switches ticks rss threads tend nsend
  switches=$(context_switches "$pid")
  nsend=$(cpu_ns "$pid")
  switches_by_thread "$pid" >"$dir/threads"
  ticks=$(cpu_ticks "$pid")
  rss=$(peak_rss_kib "$pid")
  threads=$(thread_count "$pid")
  tend=$(now_us)
  kill -TERM "$pid"
  wait "$pid" || true

  local first_ms first_net_ms=none
  first_ms=$(ms_since "$dir/run.first" "$start")
  if [[ "$name" == headless ]]; then first_net_ms=$(first_with_network "$dir" "$@"); fi
  awk -v name="$name" -v secs="$seconds" -v ticks="$ticks" -v hz="$clk_tck" -v rss="$rss" \
    -v sw="$switches" -v sw5="$switches5" -v t0="$start" -v t5="$t5" -v te="$tend" \
    -v ns="$nsend" -v ns5="$ns5" -v threads="$threads" -v first="$first_ms" \
    -v first0="$first_start_ms" -v firstnet="$first_net_ms" 'BEGIN {
      printf "at_rest variant=%s seconds=%d cpu_s=%.2f cpu_pct=%.4f steady_cpu_pct=%.4f peak_rss_kib=%d wakeups_per_s=%.1f steady_per_s=%.1f first_ms=%s first_start_ms=%s first_net_ms=%s threads=%d\n",
        name, secs, ticks / hz, ns / 1e9 / ((te - t0) / 1e6) * 100, (ns - ns5) / 1e9 / ((te - t5) / 1e6) * 100,
        rss, sw / ((te - t0) / 1e6), (sw - sw5) / ((te - t5) / 1e6), first, first0, firstnet, threads
    }'
  # Where the steady wake-ups come from, thread by thread (name/s).
  awk -v ms="$(((tend - t5) / 1000))" -v name="$name" 'NR == FNR { before[$1] = $3; next }
    { rate = ($3 - ($1 in before ? before[$1] : 0)) / (ms / 1000); out = out sprintf(" %s:%.1f", $2, rate) }
    END { print "  steady wake-ups per thread (" name "):" out }' "$dir/threads5" "$dir/threads"
  if grep -q . "$dir/run.stderr"; then
    echo "  (quentor $name said: $(tr '\n' ' ' <"$dir/run.stderr" | cut -c1-300))"
  fi
}

# first_with_network DIR QUENTOR_ARGS...: the median of 5 starts, each until its
# first line, on DIR's profile with Network=1 and a free UDP port.
first_with_network() {
  local dir="$1"
  shift
  local net="$dir/net" i start pid port
  mkdir -p "$net/config"
  grep -v '^Network=' "$dir/QUENTOR.INI" >"$net/QUENTOR.INI" || true
  printf 'Network=1\n' >>"$net/QUENTOR.INI"
  for i in 1 2 3 4 5; do
    port=$("$bin/udp_load" --free-port 2>/dev/null || echo $((40000 + RANDOM % 20000)))
    rm -f "$net/n$i.first"
    start_quentor "$net" "n$i" "$@" --udp-port "$port"
    for _ in $(seq 200); do [ -s "$net/n$i.first" ] && break; sleep 0.02; done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    ms_since "$net/n$i.first" "$start"
    echo
  done | grep -v '^$' | median
}

# What any program costs here: start to end of `quentor --help`, and the
# resident set of a C++ program that only waits.
floor() {
  local i t0 t1 help_ms idle_rss=none
  help_ms=$(for i in 1 2 3 4 5; do
    t0=$(now_us)
    "$bin/quentor" --help >/dev/null
    t1=$(now_us)
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f\n", (b - a) / 1000}'
  done | median)
  if [ -x "$bin/baseline_server" ] && [ -x "$bin/udp_load" ]; then
    "$bin/baseline_server" "$("$bin/udp_load" --free-port)" 2>/dev/null &
    local b=$!
    children+=("$b")
    sleep 0.5
    idle_rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$b/status" 2>/dev/null || echo none)
    kill "$b" 2>/dev/null || true
    wait "$b" 2>/dev/null || true
  fi
  echo "at_rest floor help_ms=$help_ms idle_rss_kib=$idle_rss"
}

cp "$src/sim/scenarios/example.ini" "$work/board.ini"
floor

if [[ "$variant" != qt ]]; then
  run_variant headless "" --headless
fi

if [[ "$variant" != headless ]]; then
  if ! command -v Xvfb >/dev/null || ! command -v icewm >/dev/null; then
    echo "at_rest variant=qt skipped (Xvfb or icewm missing)"
  else
    # A display of its own (-displayfd picks a free number) and a window
    # manager with a notification area.
    exec {fd}>"$work/display"
    Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    children+=("$!")
    exec {fd}>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    if [ ! -s "$work/display" ]; then
      echo "at_rest variant=qt skipped (Xvfb did not start)"
    else
      export DISPLAY=":$(head -n1 "$work/display")"
      icewm >"$work/icewm.log" 2>&1 &
      children+=("$!")
      sleep 2
      run_variant qt $'MonitorDebug=1\n'
      if grep -q 'running headless' "$work/qt/run.stderr"; then
        echo "  (the Qt variant fell back to headless: no display reachable)"
      fi
    fi
  fi
fi
