#!/usr/bin/env python3
# Start-up wall times of one or more fletch binaries, run interleaved (a, b, a, b, ...) so
# that all see the same load on a shared machine; medians and quartiles of n runs.
#   bench/start_times.py [-n 25] [--fresh] [--interactive] FLETCH...
# Default: `--headless --frames 1` timed as a whole process (exec to exit), on a preference
# store made by a first run (warm); --fresh gives every run a new store. --interactive reads
# the game's own "first interactive frame at N ms" (--frames 3 --log-level info) instead;
# add --window for a window (set DISPLAY or SDL_VIDEODRIVER=offscreen, --frames 6).
import argparse, os, re, statistics, subprocess, tempfile, time

ap = argparse.ArgumentParser()
ap.add_argument("-n", type=int, default=25)
ap.add_argument("--fresh", action="store_true")
ap.add_argument("--interactive", action="store_true")
ap.add_argument("--window", action="store_true")
ap.add_argument("binaries", nargs="+")
a = ap.parse_args()
env = dict(os.environ)
env.setdefault("SDL_AUDIODRIVER", "dummy")
tmp = tempfile.mkdtemp()
mode = [] if a.window else ["--headless"]
frames = "6" if a.window else ("3" if a.interactive else "1")
got = {b: [] for b in a.binaries}
for i in range(a.n + 1):  # run 0 makes the warm stores and is not counted
    for k, b in enumerate(a.binaries):
        store = f"{tmp}/{k}-{i}.sqlite3" if a.fresh else f"{tmp}/{k}.sqlite3"
        cmd = [b] + mode + ["--frames", frames, "--consent", "accept", "--prefs", store]
        if a.interactive or a.window:
            cmd += ["--log-level", "info"]
        t0 = time.perf_counter()
        r = subprocess.run(cmd, env=env, capture_output=True, text=True)
        ms = (time.perf_counter() - t0) * 1000.0
        if r.returncode != 0:
            raise SystemExit(f"{b} failed ({r.returncode}): {r.stderr[-400:]}")
        if a.interactive or a.window:
            m = re.search(r"first interactive frame at ([0-9.]+) ms after", r.stdout + r.stderr)
            if not m:
                raise SystemExit(f"{b}: no first interactive frame logged")
            ms = float(m.group(1))
        if i > 0:
            got[b].append(ms)
what = "first interactive frame" if (a.interactive or a.window) else "process wall"
for b, t in got.items():
    t.sort()
    print(f"{b}: {what} median {statistics.median(t):.1f} ms, quartiles "
          f"{t[len(t) // 4]:.1f}-{t[3 * len(t) // 4]:.1f} ms (n={len(t)}"
          f"{', fresh store' if a.fresh else ''})")
