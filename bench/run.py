#!/usr/bin/env python3
"""The benchmark: Morvane under Wine against the Debian whois client and the
GNOME network tool, side by side on one loopback whois server, for replies of
10,000, 100,000 and 1,000,000 lines of 70 bytes, and Morvane alone for
1,000,000 lines that each hold UTF-8 text (shown decoded). Run it inside the sandbox
(scripts/bench.sh does). Writes results.md, results.json, results.dat and
results.png next to this file.
"""
import argparse
import json
import os
import platform
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

import clients  # noqa: E402
import rdap  # noqa: E402
import report  # noqa: E402

SIZES = [10_000, 100_000, 1_000_000]
RUNS = {10_000: 5, 100_000: 5, 1_000_000: 3}
TIMEOUT_S = {10_000: 30, 100_000: 60, 1_000_000: 150}


def start_server(work, sizes, lookups):
    log = os.path.join(work, "server.log")
    server = subprocess.Popen(
        [sys.executable, os.path.join(here, "whoisd.py"), "--port", "43", "--log", log,
         "--max-connections", str(lookups + 100), "--lifetime", "900",
         "--prepare", *map(str, sizes), "--prepare-utf8", *map(str, utf8_sizes(sizes))],
        stdout=subprocess.PIPE, text=True)
    if server.stdout.readline().strip() != "ready":
        raise RuntimeError("benchmark server did not start")
    return server


def profile(build_dir, lines, runs):
    """bench_profile's stages for a reply of `lines` lines, ASCII and UTF-8."""
    exe = os.path.join(build_dir, "bench", "bench_profile.exe")
    out = {}
    for kind in ("ascii", "utf8"):
        args = ["wine", exe, str(lines), str(runs)] + (["utf8"] if kind == "utf8" else [])
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=300)
        out[kind] = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
    return out


def utf8_sizes(sizes):
    return [n for n in sizes if n >= 1_000_000]


def measure_startup(helper, morvane, bare, controls, runs):
    rows = {"morvane": [], "bare": [], "controls": []}
    for _ in range(runs):
        rows["bare"].append(clients.startup(helper, bare, "MorvaneBenchBare"))
        rows["controls"].append(clients.startup(helper, controls, "MorvaneBenchControls"))
        if morvane:
            rows["morvane"].append(clients.startup(helper, morvane, "TInterForm"))
    return rows


def measure_size(lines, runs, helper, morvane, gnome, work, log):
    """gnome: the nettool module, or None to leave gnome-nettool out."""
    rows = {"whois": [], "morvane": [], "nettool": [], "nettool_plain": [], "morvane_utf8": []}
    for run in range(runs):
        rows["whois"].append(clients.whois_lookup(lines, work))
        if morvane:
            rows["morvane"].append(clients.morvane_lookup(helper, morvane, lines, TIMEOUT_S[lines]))
        if morvane and lines in utf8_sizes([lines]):
            rows["morvane_utf8"].append(
                clients.morvane_lookup(helper, morvane, lines, TIMEOUT_S[lines], utf8=True))
        if gnome:
            rows["nettool"].append(nettool_run(gnome.NetTool, lines))
        log(f"  {lines} lines, run {run + 1}/{runs}: "
            + ", ".join(f"{k} {summary(v[-1])}" for k, v in rows.items() if v))
    if gnome:
        rows["nettool_plain"].append(nettool_run(
            lambda: gnome.PlainNetTool(os.path.join(work, "server.log")), lines))
        log(f"  {lines} lines, gnome-nettool without AT-SPI: {summary(rows['nettool_plain'][-1])}")
    return rows


def nettool_run(nettool_class, lines):
    tool = None
    try:
        tool = nettool_class()
        return tool.lookup(lines, TIMEOUT_S[lines] * 2)
    except Exception as e:  # a peer that fails is a figure missing, not a stop
        return {"error": str(e)}
    finally:
        if tool:
            tool.close()


def summary(result):
    if "error" in result:
        return "error: " + result["error"]
    if "time_s" in result:
        return f"{result['time_s'] * 1000:.0f} ms"
    if "received_ms" in result:
        return f"whois done {result['received_ms']:.0f} ms, idle {result['idle_ms']:.0f} ms"
    return f"shown {result.get('shown_ms', -1):.0f} ms, idle {result.get('idle_ms', -1):.0f} ms"


def exe_sizes(paths):
    sizes = {}
    for name, path in paths.items():
        if not path:
            continue
        stripped = os.path.join(os.environ.get("TMPDIR", "/tmp"), name + ".stripped.exe")
        subprocess.run(["i686-w64-mingw32-strip", "-o", stripped, path], check=True)
        sizes[name] = {"bytes": os.path.getsize(path), "stripped": os.path.getsize(stripped)}
    return sizes


def machine():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    return {"cpu": cpu, "cpus": os.cpu_count(), "wine": wine, "kernel": platform.release(),
            "kind": os.environ.get("MORVANE_WINE_KIND", "?"),
            "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())}


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--sizes", default=",".join(map(str, SIZES)))
    ap.add_argument("--runs", type=int, help="runs for every size (default 5, 3 for 1M)")
    ap.add_argument("--no-nettool", action="store_true")
    ap.add_argument("--rdap-runs", type=int, default=5)
    ap.add_argument("--out-dir", default=here)
    args = ap.parse_args()
    if os.environ.get("MORVANE_SANDBOX") != "1":
        sys.exit("run.py runs inside tests/fixtures/sandbox.sh (scripts/bench.sh does that)")
    sizes = [int(s) for s in args.sizes.split(",")]
    runs = {n: args.runs or RUNS.get(n, 3) for n in sizes}

    helper = os.path.join(args.build_dir, "bench", "bench_helper.exe")
    bare = os.path.join(args.build_dir, "bench", "bench_bare.exe")
    controls = os.path.join(args.build_dir, "bench", "bench_controls.exe")
    morvane = os.path.join(args.build_dir, "Morvane.exe")
    if not os.path.exists(morvane):
        print(f"note: {morvane} not built: measuring the peers only")
        morvane = None
    gnome = None
    if not args.no_nettool:
        import nettool as gnome  # needs pyatspi and a D-Bus session


    started = time.monotonic()
    log = lambda text: print(f"[{time.monotonic() - started:6.1f} s] {text}", flush=True)  # noqa: E731
    work = os.environ.get("TMPDIR", "/tmp")
    server = start_server(work, sizes, 3 * sum(runs.values()))
    try:
        clients.warm_up(helper)
        results = {"machine": machine(), "sizes": sizes, "runs": runs,
                   "exe": exe_sizes({"morvane": morvane, "bare": bare, "controls": controls})}
        log("start-up")
        results["startup"] = measure_startup(helper, morvane, bare, controls, 15)
        results["paint_cost"] = {
            "bare": clients.paint_cost(helper, bare, "MorvaneBenchBare"),
            "controls": clients.paint_cost(helper, controls, "MorvaneBenchControls"),
            "morvane": clients.paint_cost(helper, morvane, "TInterForm") if morvane else []}
        if morvane:
            log("rdap")
            results["rdap"] = rdap.measure(helper, morvane, args.rdap_runs, log)
        results["lookups"] = {}
        for n in sizes:
            log(f"{n} lines")
            results["lookups"][str(n)] = measure_size(n, runs[n], helper, morvane,
                                                      gnome, work, log)
        if morvane and 1_000_000 in sizes:
            log("profile of 1,000,000 lines")
            results["profile"] = profile(args.build_dir, 1_000_000, 5)
    finally:
        server.terminate()
        server.wait()
    os.makedirs(args.out_dir, exist_ok=True)
    with open(os.path.join(args.out_dir, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    table = report.write(results, args.out_dir)
    print(table)
    log(f"done: {os.path.join(args.out_dir, 'results.md')}, "
        f"{os.path.join(args.out_dir, 'results.png')}")


if __name__ == "__main__":
    main()
