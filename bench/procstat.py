"""What Linux says about a process: CPU time sampled over time (to see when a
GUI has stopped working), its peak memory, and finding a Wine program's pid."""
import os
import threading
import time

def clock():
    # Wine's QueryPerformanceCounter reads this clock (100 ns units).
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def cpu_seconds(pid):
    """CPU time of all the process's threads, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that just ended
    return total / 1e9


def peak_memory_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def find_wine_process(exe_name, timeout=15.0):
    """The Linux pid of the Wine process running exe_name in this sandbox's prefix."""
    prefix = os.environ.get("WINEPREFIX", "").encode()
    deadline = clock() + timeout
    while clock() < deadline:
        for entry in os.listdir("/proc"):
            if entry.isdigit() and _is_wine_process(entry, exe_name.encode(), prefix):
                return int(entry)
        time.sleep(0.01)
    return None


def _is_wine_process(pid, exe_name, prefix):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            program = f.read().split(b"\0")[0]
        if not program.replace(b"\\", b"/").endswith(b"/" + exe_name):
            return False
        with open(f"/proc/{pid}/environ", "rb") as f:
            return b"WINEPREFIX=" + prefix + b"\0" in f.read() + b"\0"
    except OSError:
        return False


class CpuSampler:
    """Samples a process's CPU time every 10 ms on a thread of its own."""

    def __init__(self, pid):
        self.pid = pid
        self.samples = []  # (clock seconds, CPU seconds)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            try:
                self.samples.append((clock(), cpu_seconds(self.pid)))
            except OSError:
                return
            time.sleep(0.01)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.samples

    def busy_until(self, after, window=0.3, share=0.1):
        """The first time after `after` from which the process used under `share`
        of one CPU for `window` seconds: when it stopped working, to the
        sampling interval (10 ms)."""
        samples = self.samples
        j = 0
        for i, (t, cpu) in enumerate(samples):
            if t < after:
                continue
            j = max(j, i)
            while j < len(samples) and samples[j][0] < t + window:
                j += 1
            if j == len(samples):
                return None
            used = samples[j][1] - cpu
            if used <= share * (samples[j][0] - t):
                return t
        return None

    def cpu_between(self, start, end):
        """CPU seconds used between two times (nearest samples)."""
        inside = [cpu for t, cpu in self.samples if start <= t <= end]
        return inside[-1] - inside[0] if len(inside) > 1 else None
