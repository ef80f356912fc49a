#!/usr/bin/env bash
# The rows of the figures that the monitor is held to, each beside the floor
# of the machine from the same run, as Markdown table rows.
# usage: bench/targets_table.sh LOAD_MEDIANS AT_REST [SCRAPE]
#   LOAD_MEDIANS  bench/run.sh's medians (label=... client=... clients=... rps=... p50_us=...)
#   AT_REST       bench/at_rest.sh's output (its "at_rest floor" and "at_rest variant=" lines)
#   SCRAPE        bench/scrape.sh's output (its "floor" and "scrape" lines): the exporter's rows
set -euo pipefail
[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 LOAD_MEDIANS AT_REST [SCRAPE]" >&2; exit 2; }
scrape="${3:-/dev/null}"
awk '
  function kv(line, arr,   n, i, p, f) {
    delete arr
    n = split(line, f, " ")
    for (i = 1; i <= n; i++) { split(f[i], p, "="); arr[p[1]] = p[2] }
  }
  function ratio(a, b) { return (a != "" && b != "" && a != "none" && b != "none" && b + 0 != 0) ? sprintf("%.2f", a / b) : "-" }
  function or(v, d) { return v == "" ? d : v }
  FILENAME == ARGV[1] { kv($0, f); k = f["label"] "/" f["client"] "/" f["clients"]; rps[k] = f["rps"]; p50[k] = f["p50_us"]; next }
  FILENAME == ARGV[3] && $1 == "floor" { kv($0, f); k = f["targets"] "/" f["silent"]; fwall[k] = f["median_s"]; fcpu[k] = f["cpu_ms"]; next }
  FILENAME == ARGV[3] && $1 == "scrape" && /kind=responders/ {
    kv($0, f); k = f["targets"] "/" f["silent"]; ewall[k] = f["median_s"]; ecpu[k] = f["cpu_ms"]; erss[k] = f["rss_kib"]
    erounds[k] = f["rounds"]; tmo = f["timeout_ms"]; next
  }
  /^at_rest floor/ { kv($0, f); help = f["help_ms"]; idle = f["idle_rss_kib"]; next }
  /^at_rest variant=/ && !/skipped/ {
    kv($0, f); v = f["variant"]; cpu[v] = f["steady_cpu_pct"]; rss[v] = f["peak_rss_kib"]; net[v] = f["first_net_ms"]; next
  }
  END {
    print "| Figure | floor | monitor | monitor / floor | target |"
    print "|---|---|---|---|---|"
    split("8 1", counts, " ")
    for (i = 1; i <= 2; i++) {
      c = counts[i]; b = rps["baseline/raw/" c]; a = rps["baseline_any/raw/" c]; m = rps["monitor/raw/" c]
      printf("| Get answers/s, %s client%s, monitor / bare 2-call echo (127.0.0.1) | %s | %s | %s | >= 0.95 |\n",
             c, (c == 1 ? "" : "s"), or(b, "-"), or(m, "-"), ratio(m, b))
      printf("| Get answers/s, %s client%s, monitor / 2-call echo on the any-address, as the monitor | %s | %s | %s | >= 0.95 |\n",
             c, (c == 1 ? "" : "s"), or(a, "-"), or(m, "-"), ratio(m, a))
    }
    r = p50["monitor/raw/1"]; q = p50["monitor/quenlink/1"]
    printf("| QUENLINK `Get` round trip p50 over a raw client%ss (1 client, µs) | %s | %s | %s | <= 1.1 |\n",
           "\047", or(r, "-"), or(q, "-"), ratio(q, r))
    printf("| headless at rest, defaults: CPU, %% of a core (from 5 s on) | 0 | %s | - | <= 0.01 |\n", or(cpu["headless"], "-"))
    printf("| headless at rest: peak RSS, KiB | %s | %s | %s | <= 6144 |\n", or(idle, "-"), or(rss["headless"], "-"), ratio(rss["headless"], idle))
    printf("| window at rest: CPU, %% of a core (from 5 s on) | 0 | %s | - | <= 0.1 |\n", or(cpu["qt"], "skipped"))
    printf("| start to first readings line, headless, Network=1, ms | %s | %s | %s | <= 50 |\n", or(help, "-"), or(net["headless"], "-"), ratio(net["headless"], help))
    for (k in ewall) {
      split(k, ts, "/")
      if (ts[2] + 0 == 0) continue
      printf("| quenexporter scrape, %s targets (%s silent, time-out %s ms), s: one-socket loop / exporter | %s | %s | %s | <= 1.2 |\n",
             ts[1], ts[2], tmo, or(fwall[k], "-"), ewall[k], ratio(ewall[k], fwall[k]))
      printf("| quenexporter CPU per scrape, %s targets, ms: one-socket loop / exporter | %s | %s | %s | <= 3 |\n",
             ts[1], or(fcpu[k], "-"), ecpu[k], ratio(ecpu[k], fcpu[k]))
      printf("| quenexporter RSS after %s scrapes of %s targets, KiB | - | %s | - | <= 25600 |\n", erounds[k] + 1, ts[1], erss[k])
    }
  }' "$1" "$2" "$scrape"
