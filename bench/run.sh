#!/usr/bin/env bash
# Every benchmark of the monitor in one go: installs what is missing, builds in
# Release in its own folder (build-bench/), then runs
#   1. the answer path: closed-loop Get load (1 and 8 clients) over loopback
#      against the bare baseline server, the same at the monitor's nice value,
#      quentor --headless with Network 1, and quentor through libquenlink.so;
#      beside it a second monitor with NetworkAllow and NetworkRate set, and
#      the access checks alone (access_gate_bench);
#   2. the measurement cycle (Google Benchmark on the simulated board), and
#      on the hwmon backend next to it (under umockdev-run with the test fixtures);
#   3. the monitor at rest (bench/at_rest.sh, 60 s per variant), and the very
#      first start beside a normal one (bench/first_start.sh); 3c. quengraph
#      drawing a week of samples (graph_view_bench) and its window at rest
#      (bench/graph_at_rest.sh);
#   4. one scrape of 1000 and of 100 monitors through quenexporter (bench/scrape.sh);
#   5. the measurement cycle through quengate against direct access;
# and prints every figure, ending with the tables for bench/README.md: first
# the figures that the monitor is held to, each beside the floor of this
# machine from the same run, then every figure in detail.
#
# usage: bench/run.sh [--requests N] [--rounds N] [--seconds N] [--build DIR]
#   --requests  Get requests per load run (default 100000)
#   --rounds    load runs per server and client count; the medians are reported (default 5)
#   --seconds   length of each at-rest run (default 60)
#   --build     build folder (default build-bench in the source tree)
#   --only-network  sections 1 to 1d only (the answer path, the floods, the loss run)
#   --loss-seconds  length of the 60 s loss run at 8 clients (default 60)
#   --pin S:C   the answer path with every server on CPU S and the clients on
#               the CPUs C (a taskset list, e.g. 2:4-11): without the scheduler's
#               choice of cores, which moves single-client figures by tens of
#               per cent from run to run (default: not pinned)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
src="$(dirname "$here")"
build="$src/build-bench"
requests=100000
rounds=5
seconds=60
pin=""
only_network=0
loss_seconds=60
while (($#)); do
  case "$1" in
    --requests) requests="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --pin) pin="$2"; shift 2 ;;
    --only-network) only_network=1; shift ;;
    --loss-seconds) loss_seconds="$2"; shift 2 ;;
    *) echo "usage: $0 [--requests N] [--rounds N] [--seconds N] [--build DIR] [--pin S:C] [--only-network] [--loss-seconds S]" >&2; exit 2 ;;
  esac
done
server_cpu=""
client_cpus=""
if [ -n "$pin" ]; then
  [[ "$pin" =~ ^([0-9]+):([0-9,-]+)$ ]] || { echo "bench/run.sh: --pin takes S:C, e.g. 2:4-11" >&2; exit 2; }
  server_cpu="${BASH_REMATCH[1]}"
  client_cpus="${BASH_REMATCH[2]}"
fi
# on_cpus LIST CMD...: CMD on the CPUs LIST when pinning, else as it is. Only
# in a subshell of its own (in the background, in a pipeline): it becomes CMD,
# so that $! is the server's own process id.
on_cpus() {
  local cpus="$1"
  shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}

"$src/scripts/install-deps.sh"
jobs=$(nproc)
echo "== build (Release) in $build"
mkdir -p "$build"
if ! { cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUENTOR_BENCH=ON -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j"$jobs" --target quentor quensim quenlink wsock32 udp_load \
         baseline_server measurement_cycle_bench access_gate_bench hwmon_cycle_bench \
         quenexporter quenctl fleet_responder quengate gate_cycle_bench flood_share quengraph \
         graph_view_bench; } \
         >"$build/bench-build.log" 2>&1; then
  tail -n 40 "$build/bench-build.log" >&2
  echo "bench/run.sh: the build failed (whole log: $build/bench-build.log)" >&2
  exit 1
fi
bin="$build/bin"

work="$(mktemp -d "${TMPDIR:-/tmp}/quentor-bench-XXXXXX")"
servers=()
cleanup() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$bin/quensim" "$work/board.ini" remove >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== machine"
echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "cores:   $(nproc)"
echo "cpu:     $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)"
echo "kernel:  $(uname -r)"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load:    $load_before (1, 5, 15 min, before the runs)"

# cpu_ns PID: the CPU time of every thread of the process so far, in ns
# (/proc/PID/task/*/schedstat, first field); %.0f, since mawk's %d stops at
# 2^31.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}

# load ROUND LABEL PORT PID [udp_load options]: one run per client count; the
# lines, with the server's CPU per answered request, are kept in
# $work/load.txt for the table.
load() {
  local round="$1" label="$2" port="$3" pid="$4" count before after line answered
  shift 4
  for count in 1 8; do
    before=$(cpu_ns "$pid")
    line=$(on_cpus "$client_cpus" "$bin/udp_load" --port "$port" --wait-ready 15 --label "$label" --clients "$count" \
      --requests "$requests" "$@")
    after=$(cpu_ns "$pid")
    answered=$(sed -n 's/.* answered=\([0-9]*\).*/\1/p' <<<"$line")
    echo "$line cpu_ns_per_answer=$(awk -v a="$answered" -v d=$((after - before)) 'BEGIN { printf "%.0f", (a > 0 ? d / a : 0) }') round=$round" |
      tee -a "$work/load.txt"
  done
}

echo
echo "== 1. answer path: Get over loopback, closed loop, $requests requests per run, $rounds rounds${pin:+, servers on CPU $server_cpu, clients on CPUs $client_cpus}"
# All servers run side by side (an idle one costs nothing) and the rounds
# take turns, so that a change in the machine's load falls on all of them.
port_base=$("$bin/udp_load" --free-port)
on_cpus "$server_cpu" "$bin/baseline_server" "$port_base" 2>/dev/null &
pid_base=$!
servers+=("$!")
# The monitor runs at nice 19 (HighMonitor 0, the idle priority class): the
# same floor at that nice value tells the scheduling apart from the code.
port_nice=$("$bin/udp_load" --free-port)
on_cpus "$server_cpu" nice -n 19 "$bin/baseline_server" "$port_nice" 2>/dev/null &
pid_nice=$!
servers+=("$!")
# The floor with the monitor's binding: the any-address, where the socket
# layer answers each peer from the address its request came to (IP_PKTINFO).
port_any=$("$bin/udp_load" --free-port)
on_cpus "$server_cpu" "$bin/baseline_server" --any "$port_any" 2>/dev/null &
pid_any=$!
servers+=("$!")
cp "$src/sim/scenarios/example.ini" "$work/board.ini"
mkdir -p "$work/config"
printf '[QUENTOR]\nVersion=1.50\nNetwork=1\n' >"$work/QUENTOR.INI"
port_monitor=$("$bin/udp_load" --free-port)
QUENTOR_NAMESPACE="bench-$$" XDG_CONFIG_HOME="$work/config" \
  on_cpus "$server_cpu" "$bin/quentor" --headless --board "sim:$work/board.ini" --profile "$work/QUENTOR.INI" \
  --udp-port "$port_monitor" >"$work/quentor.out" 2>"$work/quentor.err" &
pid_monitor=$!
servers+=("$!")
# The same monitor with the access checks on: a list that the load's source
# (127.0.0.1) matches last, and a rate the load never reaches, so that every
# request runs the lists, the clock and its bucket and still gets its answer.
mkdir -p "$work/acl"
cp "$src/sim/scenarios/example.ini" "$work/acl/board.ini"
printf '[QUENTOR]\nVersion=1.50\nNetwork=1\nNetworkAllow=10.0.0.0/8, 192.168.0.0/16, 172.16.0.0/12, 127.0.0.0/8\nNetworkRate=1000000\n' \
  >"$work/acl/QUENTOR.INI"
port_acl=$("$bin/udp_load" --free-port)
QUENTOR_NAMESPACE="bench-acl-$$" XDG_CONFIG_HOME="$work/config" \
  on_cpus "$server_cpu" "$bin/quentor" --headless --board "sim:$work/acl/board.ini" --profile "$work/acl/QUENTOR.INI" \
  --udp-port "$port_acl" >"$work/quentor-acl.out" 2>"$work/quentor-acl.err" &
pid_acl=$!
servers+=("$!")

for round in $(seq "$rounds"); do
  load "$round" baseline "$port_base" "$pid_base"
  load "$round" baseline_nice19 "$port_nice" "$pid_nice"
  load "$round" baseline_any "$port_any" "$pid_any"
  load "$round" monitor "$port_monitor" "$pid_monitor"
  load "$round" monitor "$port_monitor" "$pid_monitor" --client quenlink
  load "$round" monitor_acl "$port_acl" "$pid_acl"
done
if grep -q . "$work/quentor.err"; then echo "  (quentor said: $(tr '\n' ' ' <"$work/quentor.err" | cut -c1-300))"; fi
if grep -q . "$work/quentor-acl.err"; then echo "  (quentor with access keys said: $(tr '\n' ' ' <"$work/quentor-acl.err" | cut -c1-300))"; fi
for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
servers=()

# The median over the rounds of each figure of each run (label, client, count).
awk '
  function median(key, what,   n, i, j, v, t) {
    n = split(vals[key, what], v, " ")
    for (i = 2; i <= n; i++) { t = v[i] + 0; for (j = i - 1; j >= 1 && v[j] + 0 > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return v[int((n + 1) / 2)]
  }
  { delete f; for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
    key = f["label"] " " f["client"] " " f["clients"]
    if (!(key in seen)) { seen[key] = 1; order[++nkeys] = key }
    split("rps p50_us p99_us p999_us lost cpu_ns_per_answer", names, " ")
    for (i = 1; i in names; i++) vals[key, names[i]] = vals[key, names[i]] " " f[names[i]]
    if (!(key in lo) || f["rps"] + 0 < lo[key]) lo[key] = f["rps"] + 0
    if (!(key in hi) || f["rps"] + 0 > hi[key]) hi[key] = f["rps"] + 0 }
  END {
    for (k = 1; k <= nkeys; k++) {
      key = order[k]; split(key, p, " ")
      printf "label=%s client=%s clients=%s rps=%s rps_min=%d rps_max=%d p50_us=%s p99_us=%s p999_us=%s lost=%s cpu_ns_per_answer=%s\n",
        p[1], p[2], p[3], median(key, "rps"), lo[key], hi[key], median(key, "p50_us"),
        median(key, "p99_us"), median(key, "p999_us"), median(key, "lost"), median(key, "cpu_ns_per_answer")
    }
  }' "$work/load.txt" >"$work/load-median.txt"

echo
echo "-- medians over the rounds"
cat "$work/load-median.txt"
echo
echo "-- ratios (of the medians)"
awk '
  { delete f; for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
    k = f["label"] "/" f["client"] "/" f["clients"]; rps[k] = f["rps"]; p50[k] = f["p50_us"]; p99[k] = f["p99_us"]; cpu[k] = f["cpu_ns_per_answer"] }
  END {
    n = split("1 8", counts, " ")
    for (i = 1; i <= n; i++) {
      c = counts[i]; b = "baseline/raw/" c; m = "monitor/raw/" c; q = "monitor/quenlink/" c; bn = "baseline_nice19/raw/" c
      ba = "baseline_any/raw/" c
      if (!(b in rps) || !(m in rps) || rps[b] == 0 || p50[b] == 0 || p99[b] == 0) continue
      printf "clients=%s monitor/baseline: answered/s %.2f (against the nice 19 baseline %.2f, the any-address one %.2f), median %.2f, p99 %.2f\n",
        c, rps[m] / rps[b], (bn in rps && rps[bn] > 0) ? rps[m] / rps[bn] : 0, (ba in rps && rps[ba] > 0) ? rps[m] / rps[ba] : 0,
        p50[m] / p50[b], p99[m] / p99[b]
      if (cpu[m] > 0 && cpu[b] > 0 && cpu[ba] > 0)
        printf "clients=%s server CPU per answered request: monitor %d ns, bare echo %d ns (%.2fx), any-address echo %d ns (%.2fx)\n",
          c, cpu[m], cpu[b], cpu[m] / cpu[b], cpu[ba], cpu[m] / cpu[ba]
      if (q in rps && rps[m] > 0)
        printf "clients=%s quenlink/raw client against the monitor: answered/s %.2f, median %+.1f us\n", c, rps[q] / rps[m], p50[q] - p50[m]
      a = "monitor_acl/raw/" c
      if (a in rps && rps[m] > 0 && p50[m] > 0)
        printf "clients=%s monitor with NetworkAllow+NetworkRate/open monitor: answered/s %.2f, median %.2f\n", c, rps[a] / rps[m], p50[a] / p50[m]
    }
  }' "$work/load-median.txt" | tee "$work/ratios.txt"

echo
echo "== 1b. the access checks alone (RequestGate::Admit per request)"
"$bin/access_gate_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>&1 | tee "$work/gate.txt"
# Their share of the answer path: the gate's median time per request against
# the open monitor's time per answered request with 8 clients, where its one
# server thread is the bottleneck (1 / answered per second).
awk -v medians="$work/load-median.txt" '
  BEGIN { while ((getline line < medians) > 0) if (line ~ /label=monitor client=raw clients=8 /) {
            n = split(line, kv, " "); for (i = 1; i <= n; i++) if (kv[i] ~ /^rps=/) rps = substr(kv[i], 5) + 0 } }
  $1 ~ /^gate\/.*_median$/ { name = $1; sub(/_median$/, "", name); ns[name] = $2 + 0; order[++n2] = name }
  END { if (rps <= 0) exit; per = 1e9 / rps
        for (i = 1; i <= n2; i++)
          printf "access check %s: %.1f ns, %.2f %% of the %.0f ns per answered request of the open monitor (8 clients)\n", order[i], ns[order[i]], 100 * ns[order[i]] / per, per }
' "$work/gate.txt" | tee "$work/gate-share.txt"

# start_monitor NAME PORT PROFILE_KEYS: a headless monitor of its own on the
# example board; its process id in $started.
start_monitor() {
  local name="$1" port="$2" keys="$3"
  mkdir -p "$work/$name"
  cp "$src/sim/scenarios/example.ini" "$work/$name/board.ini"
  printf '[QUENTOR]\nVersion=1.50\nNetwork=1\n%b' "$keys" >"$work/$name/QUENTOR.INI"
  # The server's own counts, written when it stops.
  QUENTOR_NAMESPACE="bench-$name-$$" XDG_CONFIG_HOME="$work/config" QUENTOR_SERVER_COUNTS="$work/$name/counts" \
    on_cpus "$server_cpu" "$bin/quentor" --headless --board "sim:$work/$name/board.ini" \
    --profile "$work/$name/QUENTOR.INI" --udp-port "$port" >"$work/$name/out" 2>"$work/$name/err" &
  started=$!
  servers+=("$started")
}

echo
echo "== 1c. floods: an allowed client at 50 Get/s beside a flood, NetworkRate=100"
# The monitor's default (HighMonitor 0: the idle priority class, nice 19) and
# HighMonitor=1 (the high class; needs root or CAP_SYS_NICE), so that what the
# server can drain is told apart from what the scheduler gives a nice-19 thread.
port_rate=$("$bin/udp_load" --free-port)
start_monitor rate "$port_rate" 'NetworkRate=100\n'
port_rate_high=$("$bin/udp_load" --free-port)
start_monitor rate_high "$port_rate_high" 'NetworkRate=100\nHighMonitor=1\n'
floods="none one"
if [ "$(id -u)" = 0 ]; then floods="$floods forged"; else echo "  (forged sources need a raw socket: skipped, not root)"; fi
"$bin/udp_load" --port "$port_rate" --wait-ready 15 --clients 1 --requests 10 >/dev/null
"$bin/udp_load" --port "$port_rate_high" --wait-ready 15 --clients 1 --requests 10 >/dev/null
for flood in $floods; do
  "$bin/flood_share" --port "$port_rate" --flood "$flood" --threads 2 --seconds 10 --label monitor | tee -a "$work/flood.txt"
  "$bin/flood_share" --port "$port_rate_high" --flood "$flood" --threads 2 --seconds 10 --label monitor_high | tee -a "$work/flood.txt"
done

echo
echo "== 1d. no request lost: $loss_seconds s at 8 clients, time-out 200 ms"
port_loss=$("$bin/udp_load" --free-port)
start_monitor loss "$port_loss" ''
port_loss_echo=$("$bin/udp_load" --free-port)
on_cpus "$server_cpu" nice -n 19 "$bin/baseline_server" --any "$port_loss_echo" 2>/dev/null &
servers+=("$!")
snmp() { awk '/^Udp: [0-9]/ { print "in_errors=" $4 " rcvbuf_errors=" $6 " sndbuf_errors=" $7 }' /proc/net/snmp; }
for target in "monitor $port_loss" "baseline_nice19_any $port_loss_echo"; do
  set -- $target
  echo "  before: $(snmp) (whole machine)"
  on_cpus "$client_cpus" "$bin/udp_load" --port "$2" --wait-ready 15 --label "$1" --clients 8 \
    --requests 1000000000 --timeout-ms 200 --max-seconds "$loss_seconds" | tee -a "$work/loss.txt"
  echo "  after:  $(snmp) (whole machine)"
done
for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
servers=()
# What the monitor's server itself read and answered over its whole run: the
# loss run's requests and the probes of the ready wait before it.
echo "  the monitor's own counts: $(cat "$work/loss/counts" 2>/dev/null || echo none)" | tee "$work/loss-counts.txt"

# Without sections 2 to 5 their tables stay empty.
if [ "$only_network" = 1 ]; then
  touch "$work/cycle.txt" "$work/at_rest.txt" "$work/first_start.txt" "$work/scrape.txt" "$work/gate_cycle.txt"
fi
if [ "$only_network" = 0 ]; then
echo
echo "== 2. measurement cycle (SMBus completion delay 0, sleeps counted, not slept)"
"$bin/measurement_cycle_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>&1 | tee "$work/cycle.txt"

echo
echo "== 2b. measurement cycle on the hwmon backend (libsensors on umockdev's sysfs) beside the simulated board"
fixtures="$src/tests/hwmon/fixtures"
umockdev-run -d "$fixtures/lm78_isa.umockdev" -d "$fixtures/lm75_piix4.umockdev" \
  -d "$fixtures/nct6775_isa.umockdev" -d "$fixtures/k10temp_pci.umockdev" -- \
  "$bin/hwmon_cycle_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>&1 | tee "$work/hwmon_cycle.txt"

echo
echo "== 3. at rest: $seconds s per variant at the default intervals"
"$here/at_rest.sh" --bin "$bin" --seconds "$seconds" | tee "$work/at_rest.txt"

echo
echo "== 3b. the very first start beside a normal start"
"$here/first_start.sh" --bin "$bin" --rounds 21 | tee "$work/first_start.txt"

echo
echo "== 3c. quengraph: a week of samples drawn, and its window at rest"
"$bin/graph_view_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_color=false 2>&1 | tee "$work/graph_view.txt"
"$here/graph_at_rest.sh" --bin "$bin" --seconds "$seconds" | tee "$work/graph_at_rest.txt"

echo
echo "== 4. fleet scrape: quenexporter over 1000 responders and 100 monitors, 10 % silent"
"$here/scrape.sh" --bin "$bin" --rounds "$rounds" | tee "$work/scrape.txt"

echo
echo "== 5. the measurement cycle through quengate against direct access"
"$bin/gate_cycle_bench" --cycles 20000 --rounds 5 | tee "$work/gate_cycle.txt"

fi

echo
echo "== table for bench/README.md"
{
  echo "Date $(date -u '+%Y-%m-%d'), $(nproc) cores ($(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)), load average before the runs $load_before, after them $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  "$here/targets_table.sh" "$work/load-median.txt" "$work/at_rest.txt" "$work/scrape.txt"
  echo
  echo "    floors: answers/s and the raw client's round trip of baseline_server (blocking recvfrom + sendto);"
  echo "    RSS of baseline_server waiting; start of \`quentor --help\` (load, print, end)"
  echo
}
{
  echo "| Answer path (Get, loopback; median of $rounds rounds) | clients | answered/s (min–max) | median µs | p99 µs | p99.9 µs | server CPU ns per answer |"
  echo "|---|---|---|---|---|---|---|"
  awk '{ delete f; for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s, %s client | %s | %s (%s–%s) | %s | %s | %s | %s |\n", f["label"], f["client"], f["clients"], f["rps"], f["rps_min"], f["rps_max"], f["p50_us"], f["p99_us"], f["p999_us"], f["cpu_ns_per_answer"] }' "$work/load-median.txt"
  echo
  sed 's/^/    /' "$work/ratios.txt"
  sed 's/^/    /' "$work/gate-share.txt"
  echo
  echo "| Flood (NetworkRate=100; client at 50 Get/s, 10 s) | flood | flood requests/s | client answered | share | kernel drops |"
  echo "|---|---|---|---|---|---|"
  awk '{ delete f; for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s | %s | %s | %s of %s | %s | %s |\n", f["label"], f["flood"], f["flood_per_s"], f["client_answered"], f["client_sent"], f["share"], f["kernel_drops"] }' "$work/flood.txt"
  echo
  echo "| Loss run (8 clients, time-out 200 ms) | seconds | sent | answered in time | late | never answered | kernel drops |"
  echo "|---|---|---|---|---|---|---|"
  awk '{ delete f; for (i = 1; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s | %s | %s | %s | %s | %s | %s |\n", f["label"], f["seconds"], f["sent"], f["answered"], f["late"], f["lost"] - f["late"], f["kernel_drops"] }' "$work/loss.txt"
  echo
  sed 's/^  /    /' "$work/loss-counts.txt"
  echo
  echo "| Measurement cycle (median of 5) | CPU µs per cycle | port operations (LM78 + SMBus host) | of that: bus µs | SMBus lock µs | the rest µs | LM75 waits of 5 ms (not in the CPU time) |"
  echo "|---|---|---|---|---|---|---|"
  awk '$1 == "summary" && $2 ~ /^cycle\// { delete f; for (i = 3; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s | %s | %s (%s + %s) | %s | %s | %s | %s |\n", $2, f["cpu_us"], f["port_ops"], f["lm78_ops"], f["smbus_ops"], f["bus_us"], f["lock_us"], f["rest_us"], f["lm75_waits"] }' "$work/cycle.txt"
  echo
  awk '$1 == "summary" && $2 == "port" { delete f; for (i = 3; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "    one port operation on the simulated bus (CPU): LM78 read %s ns, write %s ns; SMBus host read %s ns; one SmbusLock Acquire + Release %s ns\n", f["lm78_read_ns"], f["lm78_write_ns"], f["smbus_read_ns"], f["lock_ns"] }' "$work/cycle.txt"
  echo
  echo "| At rest (${seconds} s) | CPU % of a core (steady) | peak RSS KiB | wake-ups/s | steady wake-ups/s | first readings ms | on the very first start ms | with Network=1 ms |"
  echo "|---|---|---|---|---|---|---|---|"
  awk '/^at_rest variant=/ && !/skipped/ { delete f; for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s | %s (%s) | %s | %s | %s | %s | %s | %s |\n", f["variant"], f["cpu_pct"], f["steady_cpu_pct"], f["peak_rss_kib"], f["wakeups_per_s"], f["steady_per_s"], f["first_ms"], f["first_start_ms"], f["first_net_ms"] }' "$work/at_rest.txt"
  echo
  grep '^  steady wake-ups per thread' "$work/at_rest.txt" | sed 's/^  /    /' || true
  echo
  echo "| Start to the first readings (median of 21) | first start ms | normal start ms | first / normal |"
  echo "|---|---:|---:|---:|"
  awk '$1 == "first_start" { delete f; for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| this build | %s | %s | %s |\n", f["first_ms"], f["normal_ms"], f["ratio"] }' "$work/first_start.txt"
  echo
  echo "| Fleet scrape (time-out 500 ms; median of $rounds) | targets | silent | up | scrape s (min–max) | exporter's own s | bytes |"
  echo "|---|---|---|---|---|---|---|"
  awk '$1 == "scrape" { delete f; for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] }
         printf "| %s | %s | %s | %s | %s (%s–%s) | %s | %s |\n", f["kind"], f["targets"], f["silent"], f["up"], f["median_s"], f["min_s"], f["max_s"], f["exporter_median_s"], f["bytes"] }' "$work/scrape.txt"
}
