"""Medians, ratios and the goals as a Markdown table; the data file and the
log-log plot of time against reply size."""
import os
import statistics
import subprocess

LINE_BYTES = 70
MIB = 1024 * 1024


def median(rows, key):
    values = [r[key] for r in rows if isinstance(r.get(key), (int, float)) and r[key] >= 0]
    return statistics.median(values) if values else None


def fmt(value, scale=1.0, digits=0, unit=""):
    if value is None:
        return "n/a"
    return f"{value * scale:,.{digits}f}{unit}"


def ratio(a, b):
    return a / b if a is not None and b else None


def medians(results):
    m = {}
    for n, rows in results["lookups"].items():
        n = int(n)
        m[n] = {
            "morvane": {k: median(rows["morvane"], k) for k in (
                "shown_ms", "idle_ms", "cpu_idle_ms", "max_wait_ms", "repaint_ms",
                "repaint_max_ms", "scroll_line_ms", "scroll_page_ms", "roundtrip_ms",
                "scroll_line_paint_ms", "scroll_page_paint_ms", "save_ms", "save_dialog_close_ms",
                "find_ms", "peak_kb")},
            "whois": {"time_ms": median([{"t": r["time_s"] * 1000} for r in rows["whois"]
                                         if r.get("ok")], "t"),
                      "peak_kb": median(rows["whois"], "peak_kb")},
            "nettool": {k: median(rows["nettool"], k) for k in (
                "shown_ms", "idle_ms", "max_wait_ms", "repaint_ms", "peak_kb")},
            "morvane_utf8": {k: median(rows.get("morvane_utf8", []), k) for k in (
                "shown_ms", "idle_ms", "repaint_ms", "repaint_max_ms", "peak_kb")},
            "nettool_plain": {k: median(rows.get("nettool_plain", []), k) for k in (
                "received_ms", "idle_ms", "peak_kb")},
        }
    return m


def time_table(m, runs):
    out = ["| Reply (lines) | Runs | Morvane shown | Morvane idle | whois | gnome-nettool shown "
           "| gnome-nettool idle | gnome-nettool idle, no AT-SPI (1 run) "
           "| gnome-nettool / Morvane (shown) | Morvane / whois | Morvane per line |",
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n, r in sorted(m.items()):
        mv, nt, wh = r["morvane"], r["nettool"], r["whois"]
        per_line = mv["shown_ms"] * 1000 / n if mv["shown_ms"] else None
        out.append(f"| {n:,} | {runs[str(n)] if str(n) in runs else runs.get(n)} "
                   f"| {fmt(mv['shown_ms'], unit=' ms')} | {fmt(mv['idle_ms'], unit=' ms')} "
                   f"| {fmt(wh['time_ms'], unit=' ms')} | {fmt(nt['shown_ms'], unit=' ms')} "
                   f"| {fmt(nt['idle_ms'], unit=' ms')} "
                   f"| {fmt(r['nettool_plain']['idle_ms'], unit=' ms')} "
                   f"| {fmt(ratio(nt['shown_ms'], mv['shown_ms']), digits=1, unit='x')} "
                   f"| {fmt(ratio(mv['shown_ms'], wh['time_ms']), digits=1, unit='x')} "
                   f"| {fmt(per_line, digits=2, unit=' µs')} |")
    return out


def pane_table(m):
    out = ["| Reply (lines) | Morvane repaint at bottom | max | scroll a line (its paint) "
           "| scroll a page (its paint) | message round trip "
           "| longest wait for an answer while streaming | Save As (the dialog's closing) "
           "| Find Next to the last line "
           "| gnome-nettool full expose (CPU) | gnome-nettool longest wait (AT-SPI) |",
           "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for n, r in sorted(m.items()):
        mv, nt = r["morvane"], r["nettool"]
        out.append(f"| {n:,} | {fmt(mv['repaint_ms'], digits=2, unit=' ms')} "
                   f"| {fmt(mv['repaint_max_ms'], digits=2, unit=' ms')} "
                   f"| {fmt(mv['scroll_line_ms'], digits=2, unit=' ms')} "
                   f"({fmt(mv['scroll_line_paint_ms'], digits=2)}) "
                   f"| {fmt(mv['scroll_page_ms'], digits=2, unit=' ms')} "
                   f"({fmt(mv['scroll_page_paint_ms'], digits=2)}) "
                   f"| {fmt(mv['roundtrip_ms'], digits=2, unit=' ms')} "
                   f"| {fmt(mv['max_wait_ms'], digits=1, unit=' ms')} "
                   f"| {fmt(mv['save_ms'], unit=' ms')} "
                   f"({fmt(mv['save_dialog_close_ms'], unit=' ms')}) "
                   f"| {fmt(mv['find_ms'], unit=' ms')} "
                   f"| {fmt(nt['repaint_ms'], unit=' ms')} "
                   f"| {fmt(nt['max_wait_ms'], unit=' ms')} |")
    return out


def memory_limit_mib(n):
    return 1.2 * n * LINE_BYTES / MIB + 10


def memory_table(m):
    out = ["| Reply (lines) | Reply text | Morvane peak | 1.2x text + 10 MiB (the goal at 1,000,000) "
           "| gnome-nettool peak | gnome-nettool peak, no AT-SPI | whois peak |",
           "|---:|---:|---:|---:|---:|---:|---:|"]
    for n, r in sorted(m.items()):
        kib = lambda v: v * 1024 / MIB if v is not None else None  # noqa: E731
        out.append(f"| {n:,} | {fmt(n * LINE_BYTES / MIB, digits=1, unit=' MiB')} "
                   f"| {fmt(kib(r['morvane']['peak_kb']), digits=1, unit=' MiB')} "
                   f"| {fmt(memory_limit_mib(n), digits=1, unit=' MiB')} "
                   f"| {fmt(kib(r['nettool']['peak_kb']), digits=1, unit=' MiB')} "
                   f"| {fmt(kib(r['nettool_plain']['peak_kb']), digits=1, unit=' MiB')} "
                   f"| {fmt(kib(r['whois']['peak_kb']), digits=1, unit=' MiB')} |")
    return out


def startup_rows(results):
    s = results["startup"]
    mv = median(s["morvane"], "painted_ms")
    bare = median(s["bare"], "painted_ms")
    controls = median(s.get("controls", []), "painted_ms")
    exe = results["exe"]
    size = lambda k, f: exe[k][f] / 1024 if k in exe else None  # noqa: E731
    return mv, bare, controls, [
        "| | Morvane | window with Morvane's controls (bench/controls.cpp) "
        "| bare Win32 window (bench/bare.cpp) | Morvane / controls | Morvane / bare |",
        "|---|---:|---:|---:|---:|---:|",
        f"| Start-up to a painted window (median of {len(s['bare'])}) | {fmt(mv, unit=' ms')} "
        f"| {fmt(controls, unit=' ms')} | {fmt(bare, unit=' ms')} "
        f"| {fmt(ratio(mv, controls), digits=2, unit='x')} "
        f"| {fmt(ratio(mv, bare), digits=2, unit='x')} |",
        f"| Exe size as built (Release, as shipped) | {fmt(size('morvane', 'bytes'), unit=' KiB')} "
        f"| {fmt(size('controls', 'bytes'), unit=' KiB')} "
        f"| {fmt(size('bare', 'bytes'), unit=' KiB')} | | |",
        f"| Exe size stripped | {fmt(size('morvane', 'stripped'), unit=' KiB')} "
        f"| {fmt(size('controls', 'stripped'), unit=' KiB')} "
        f"| {fmt(size('bare', 'stripped'), unit=' KiB')} | | |",
        *paint_cost_rows(results.get("paint_cost", {})),
    ]


def paint_cost_rows(cost):
    # A redraw of the whole shown window (frames and children), then the
    # dearest controls of Morvane's on their own: where start-up's paint goes.
    whole = {k: next((c["ms"] for c in v if c.get("control") == "whole window"), None)
             for k, v in cost.items()}
    rows = [f"| Redraw of the whole window, frames included | "
            f"{fmt(whole.get('morvane'), digits=1, unit=' ms')} "
            f"| {fmt(whole.get('controls'), digits=1, unit=' ms')} "
            f"| {fmt(whole.get('bare'), digits=1, unit=' ms')} "
            f"| {fmt(ratio(whole.get('morvane'), whole.get('controls')), digits=1, unit='x')} "
            f"| {fmt(ratio(whole.get('morvane'), whole.get('bare')), digits=1, unit='x')} |"]
    controls = sorted((c for c in cost.get("morvane", []) if "id" in c), key=lambda c: -c["ms"])
    if controls:
        dearest = ", ".join(f"{c['control']} {c['id']} {c['ms']:.1f} ms" for c in controls[:4])
        rows.append(f"| Its dearest controls (redraw each, frame included) | {dearest} | | | | |")
    return rows


def goal(text, value, limit, shown, at_most=True):
    if value is None:
        held = "not measured"
    else:
        held = "yes" if (value <= limit if at_most else value >= limit) else "**no**"
    return f"| {text} | {shown} | {held} |"


def rdap_cost(results):
    """Medians: the 1 MB answer's last byte sent to shown, its Enter to shown, the small one's."""
    rows = results.get("rdap") or {}
    med = lambda key, which: statistics.median(v) if (v := [  # noqa: E731
        r[key] for r in rows.get(which, []) if r.get(key, -1) >= 0]) else None
    return med("after_arrival_ms", "big"), med("shown_ms", "big"), med("shown_ms", "small")


def rdap_goal(results):
    after, big, small = rdap_cost(results)
    size = (results.get("rdap") or {}).get("answer_bytes", 0) / 1e6
    shown = "not measured" if after is None else (
        f"{after:.0f} ms (Enter to shown {big:,.0f} ms; a small answer {small:,.0f} ms)")
    return goal(f"a {size:.1f} MB RDAP answer shown ≤ 100 ms after it arrived", after, 100, shown)


def goals_table(m, startup_mv, startup_bare, startup_controls, results=None):
    g = lambda n, who, k: m.get(n, {}).get(who, {}).get(k)  # noqa: E731
    shown_100k, shown_1m, shown_10k = (g(n, "morvane", "shown_ms")
                                       for n in (100_000, 1_000_000, 10_000))
    speedup = ratio(g(100_000, "nettool", "shown_ms"), shown_100k)
    growth = ratio(shown_1m and shown_1m / 1e6, shown_10k and shown_10k / 1e4)
    peak_1m = g(1_000_000, "morvane", "peak_kb")
    peak_1m = peak_1m * 1024 / MIB if peak_1m else None
    waits = [r["morvane"]["max_wait_ms"] for r in m.values() if r["morvane"]["max_wait_ms"]]
    repaint_1m = g(1_000_000, "morvane", "repaint_ms")
    scroll_1m = max(filter(None, [g(1_000_000, "morvane", "scroll_line_ms"),
                                  g(1_000_000, "morvane", "scroll_page_ms")]), default=None)
    start_ratio = ratio(startup_mv, startup_controls)
    bare_ratio = ratio(startup_mv, startup_bare)
    whois_100k, whois_1m = (g(n, "whois", "time_ms") for n in (100_000, 1_000_000))
    to_whois_100k, to_whois_1m = ratio(shown_100k, whois_100k), ratio(shown_1m, whois_1m)
    utf8_1m = g(1_000_000, "morvane_utf8", "shown_ms")
    utf8_ratio = ratio(utf8_1m, shown_1m)
    utf8_repaint = g(1_000_000, "morvane_utf8", "repaint_ms")
    return [
        "| Goal | Measured | Held |", "|---|---:|:---:|",
        goal("100,000 lines shown ≤ 300 ms", shown_100k, 300, fmt(shown_100k, unit=" ms")),
        goal("100,000 lines ≥ 6x faster than gnome-nettool", speedup, 6,
             fmt(speedup, digits=1, unit="x"), at_most=False),
        goal("1,000,000 lines shown ≤ 2,500 ms", shown_1m, 2500, fmt(shown_1m, unit=" ms")),
        goal("100,000 lines shown ≤ 2x the whois client's time", to_whois_100k, 2,
             f"{fmt(shown_100k, unit=' ms')} / {fmt(whois_100k, unit=' ms')} "
             f"({fmt(to_whois_100k, digits=2, unit='x')})"),
        goal("1,000,000 lines shown ≤ 2x the whois client's time", to_whois_1m, 2,
             f"{fmt(shown_1m, unit=' ms')} / {fmt(whois_1m, unit=' ms')} "
             f"({fmt(to_whois_1m, digits=2, unit='x')})"),
        goal("time per line at 1,000,000 ≤ 1.3x that at 10,000", growth, 1.3,
             fmt(growth, digits=2, unit="x")),
        goal("repaint at the bottom of 1,000,000 lines ≤ 5 ms", repaint_1m, 5,
             fmt(repaint_1m, digits=2, unit=" ms")),
        goal("scroll at the bottom of 1,000,000 lines ≤ 5 ms", scroll_1m, 5,
             fmt(scroll_1m, digits=2, unit=" ms")),
        goal("answers within 50 ms while a reply streams", max(waits) if waits else None, 50,
             fmt(max(waits) if waits else None, digits=1, unit=" ms")),
        goal(f"peak memory for 1,000,000 lines ≤ 1.2x text + 10 MiB "
             f"({memory_limit_mib(1_000_000):.1f} MiB)", peak_1m,
             memory_limit_mib(1_000_000), fmt(peak_1m, digits=1, unit=" MiB")),
        goal("1,000,000 UTF-8 lines shown ≤ 1.2x the ASCII ones", utf8_ratio, 1.2,
             f"{fmt(utf8_1m, unit=' ms')} ({fmt(utf8_ratio, digits=2, unit='x')})"),
        goal("repaint at the bottom of 1,000,000 UTF-8 lines ≤ 5 ms", utf8_repaint, 5,
             fmt(utf8_repaint, digits=2, unit=" ms")),
        goal("start-up ≤ 1.15x the window with Morvane's controls", start_ratio, 1.15,
             fmt(start_ratio, digits=2, unit="x")),
        f"| start-up against the bare window (reported) | {fmt(bare_ratio, digits=2, unit='x')} "
        f"| |",
        goal("Save As of 1,000,000 lines ≤ 1 s", g(1_000_000, "morvane", "save_ms"), 1000,
             fmt(g(1_000_000, "morvane", "save_ms"), unit=" ms")),
        goal("Find Next to the match painted on the last of 1,000,000 lines ≤ 150 ms",
             g(1_000_000, "morvane", "find_ms"), 150,
             fmt(g(1_000_000, "morvane", "find_ms"), unit=" ms")),
        rdap_goal(results or {}),
    ]


METHOD = """RDAP (bench/rdap.py): one Morvane asks AS64500 (an answer of about 1 MB, 2,000
contact entities) and AS64496 (a small one) of a loopback HTTPS server in turns, after a
first lookup that fetched the bootstrap file; the large answer is timed from the server's
last byte written (CLOCK_MONOTONIC_RAW, which Wine's QueryPerformanceCounter reads) to
the end line painted, so what is left of its transfer on the client's side counts too.

How: one loopback server (bench/whoisd.py) writes N lines of 70 bytes (CR LF) and
closes. Morvane runs under Wine and Xvfb; bench_helper (inside the same Wine session)
clicks the query box, types N and presses Enter through SendInput, then polls the pane
with EM_GETLINECOUNT (each poll a SendMessageTimeout, the longest one is "longest wait").
"Shown": the pane holds the whole transcript and has no update region left (painted).
"Idle": then the query box is enabled again, nothing is left to paint and a message round
trip returns. Repaint is InvalidateRect + UpdateWindow on the pane from the helper (a
synchronous WM_PAINT); scrolls are WM_VSCROLL + UpdateWindow. Save As goes through the
pane's popup menu and the file dialog (a fresh file in Wine's temp folder); the save is
timed from the dialog's going until the program answers a message again. Find: Ctrl+F,
"End of information" in the Find dialog, the view at the top and no selection; timed from
Find Next (a posted click) until the pane shows the match on the transcript's last line
(its first visible line moved, nothing left to paint). The dialog's
closing, from the Enter, is shown apart: Wine waits up to 2 s for a window manager to
acknowledge a hidden window, and the sandbox's Xvfb has none. whois: `whois -h 127.0.0.1
-p 43 N > /dev/null`, spawn to exit. gnome-nettool: driven with xdotool on its Whois tab,
its output view read through AT-SPI every 20 ms ("shown": the reply's last line is in
the view); "idle": its CPU use then stays under 10% for 0.3 s (error about ±20 ms); the
repaint is the CPU time its redraw takes after an unmap and map of its window. One run a
size is made without the accessibility bridge (NO_AT_BRIDGE=1): there "idle" counts from
the server seeing whois close, to show what reading the view through AT-SPI costs it.
Start-up: from CreateProcess until the window and all its children have no update region
left, against bench/controls.cpp (one window with the same standard controls as Morvane's
main window, under Morvane's manifest) and bench/bare.cpp (an empty window). The profile
runs bench_profile in the same session: the program's own parts in one process, the bare
socket first, then the component, then (in memory, from the split) the store and the pane,
then the whole path without the form; "adds" is a stage's least time of five less the one
before. The helper's own polling (every 1 ms) was checked against polling every 20 ms
(MORVANE_BENCH_POLL_MS=20): no difference beyond the run-to-run spread. Peak memory: VmHWM of
the process (for Morvane the Wine process running Morvane.exe). Times are medians."""


def profile_table(results):
    # Each stage adds one part to the one before; the least of five runs.
    prof = results.get("profile")
    if not prof:
        return ["Not measured."]
    out = ["| Stage (1,000,000 lines of 70 bytes) | ASCII | adds | UTF-8 | adds |",
           "|---|---:|---:|---:|---:|"]
    ascii, utf8 = prof.get("ascii", []), prof.get("utf8", [])
    before = {"ascii": None, "utf8": None}
    for i, row in enumerate(ascii):
        u = utf8[i] if i < len(utf8) else {}
        cells = []
        for kind, r in (("ascii", row), ("utf8", u)):
            ms = r.get("min_ms")
            prev = before[kind]
            # The in-memory stages start again from the split; the last one from the component.
            adds = ms - prev if ms is not None and prev is not None and i not in (2, 6) else None
            cells += [fmt(ms, digits=0, unit=" ms"), fmt(adds, digits=0, unit=" ms")]
            before[kind] = ms
        out.append(f"| {row['stage']} | " + " | ".join(cells) + " |")
    return out


def transcript_check(results):
    runs = [r for rows in results["lookups"].values() for r in rows["morvane"]]
    if not runs:
        return "No Morvane runs."
    whole = sum(1 for r in runs if r.get("transcript_complete"))
    return (f"Transcript complete (pane text length, and the last line up to 100,000 lines) "
            f"in {whole} of {len(runs)} Morvane runs.")


def write(results, out_dir):
    m = medians(results)
    mv, bare, controls, startup = startup_rows(results)
    mach = results["machine"]
    lines = [
        "# Benchmark: Morvane against whois and gnome-nettool", "",
        f"{mach['date']}; {mach['cpu']} ({mach['cpus']} CPUs); {mach['wine']}; "
        f"Linux {mach['kernel']}; prefix kind {mach.get('kind', '?')}. "
        f"Produced by `scripts/bench.sh`.", "",
        "## Goals", "", *goals_table(m, mv, bare, controls, results), "", transcript_check(results), "",
        "## Enter to the whole reply shown", "", *time_table(m, results["runs"]), "",
        "![time against reply size](results.png)", "",
        "## The pane at the bottom of the reply", "", *pane_table(m), "",
        "## Peak memory", "", *memory_table(m), "",
        "## Start-up and size", "", *startup, "",
        "## Where the time of 1,000,000 lines goes (bench/profile.cpp)", "",
        *profile_table(results), "",
        "## Method", "", METHOD, "",
    ]
    text = "\n".join(lines)
    with open(os.path.join(out_dir, "results.md"), "w") as f:
        f.write(text)
    write_plot(m, out_dir)
    return text


def write_plot(m, out_dir):
    dat = os.path.join(out_dir, "results.dat")
    with open(dat, "w") as f:
        f.write("# lines morvane_shown_s morvane_idle_s whois_s nettool_shown_s nettool_idle_s\n")
        for n, r in sorted(m.items()):
            cols = [r["morvane"]["shown_ms"], r["morvane"]["idle_ms"], r["whois"]["time_ms"],
                    r["nettool"]["shown_ms"], r["nettool"]["idle_ms"]]
            f.write(f"{n} " + " ".join("?" if c is None else f"{c / 1000:.4f}" for c in cols)
                    + "\n")
    subprocess.run(["gnuplot", "-e", f"datafile='{dat}'; outfile='{out_dir}/results.png'",
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "plot.gp")],
                   check=False)
