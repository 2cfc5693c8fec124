"""One timed lookup with Morvane (through bench_helper under Wine) or with the
Debian whois client, against the benchmark's server on 127.0.0.1:43."""
import json
import os
import subprocess
import tempfile
import time

import procstat

REPLY_LINE_BYTES = 70


def whois_lookup(lines, work, port=43):
    # GNU time reports whois's own peak (a child forked from this Python would
    # count the parent's pages); its exec adds about a millisecond to the time.
    peak_file = os.path.join(work, "whois.peak")
    start = procstat.clock()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file,
                           "whois", "-h", "127.0.0.1", "-p", str(port), str(lines)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = procstat.clock() - start
    with open(peak_file) as f:
        peak = int(f.read().split()[-1])
    return {"time_s": elapsed, "peak_kb": peak, "ok": done.returncode == 0}


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def warm_up(helper):
    # Wine's first start (wineserver, explorer, services) is not measured, and
    # those lasting processes must not inherit a pipe the runner reads to EOF.
    subprocess.run(["wine", helper, "clock"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def helper_json(helper, *args, timeout=120):
    out = subprocess.run(["wine", helper, *args], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True,
                         timeout=timeout).stdout
    return json.loads(out.strip().splitlines()[-1]) if out.strip() else {"error": "no output"}


def paint_cost(helper, exe, window_class):
    out = subprocess.run(["wine", helper, "paintcost", wine_path(exe), window_class],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         timeout=60).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def startup(helper, exe, window_class):
    return helper_json(helper, "startup", wine_path(exe), window_class)


def morvane_lookup(helper, exe, lines, timeout_s, utf8=False):
    """utf8: the reply whose every line holds UTF-8 text (the query uN)."""
    args = ["wine", helper, "lookup", wine_path(exe), str(lines), str(timeout_s)]
    if utf8:
        args.append("utf8")
    elif lines <= 100_000:
        args.append("verify")  # reading 70 MB back through WM_GETTEXT would only time Wine
    # The helper says why it gave up on its standard error; kept for the report.
    errors = tempfile.TemporaryFile(mode="w+")
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=errors, text=True)
    pid = procstat.find_wine_process(os.path.basename(exe))
    sampler = procstat.CpuSampler(pid) if pid else None
    try:
        result = read_json(proc)
        if "error" in result:
            # The helper has ended: a failed run is a row without figures, not a stop.
            if sampler:
                sampler.stop()
            proc.wait(timeout=30)
            errors.seek(0)
            said = errors.read().strip().splitlines()
            if said:
                result["error"] += " (" + said[-1][:200] + ")"
            return result
        if pid:
            result["peak_kb"] = procstat.peak_memory_kb(pid)
        # A quiet while first, so the CPU samples see the lookup end.
        time.sleep(1.0)
        if sampler:
            sampler.stop()
            add_cpu_idle(result, sampler)
        tell(proc, "next")
        result.update(read_json(proc))
        result["transcript_complete"] = (result.get("text_length")
                                         == transcript_length(lines, "u" if utf8 else "")
                                         and result.get("ends_with_end_line", 1) == 1)
        tell(proc, "quit")
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        errors.close()
    return result


def transcript_length(lines, prefix=""):
    """WM_GETTEXTLENGTH of the pane after one whois lookup of `lines` lines."""
    around = ["Looking up host information.", "Connecting to 127.0.0.1...",
              f"Looking up: {prefix}{lines}", " ", " ", "-End of information.-"]
    count = lines + len(around)
    return sum(map(len, around)) + lines * (REPLY_LINE_BYTES - 2) + 2 * (count - 1)


def read_json(proc):
    line = proc.stdout.readline()
    return json.loads(line) if line.strip() else {"error": "helper said nothing"}


def tell(proc, word):
    proc.stdin.write(word + "\n")
    proc.stdin.flush()


def add_cpu_idle(result, sampler):
    # The helper's ticks are CLOCK_MONOTONIC_RAW in 100 ns: the same time line.
    if "enter_ticks" not in result or result.get("all_lines_ms", -1) < 0:
        return
    enter = result["enter_ticks"] / 1e7
    done = sampler.busy_until(enter + result["all_lines_ms"] / 1000)
    result["cpu_idle_ms"] = (done - enter) * 1000 if done else -1
