#!/usr/bin/env python3
"""The performance table: every figure with its aim, measured afresh.

Prints the table; with --json, one JSON object instead ({"figures": {name: {value, unit, aim,
met}}, "load": [1, 5, 15 minute load averages]}), so a script can compare runs. A figure is met at
or below its aim, or at or above it when it has "atLeast" (the throughputs). The machine's load
is part of the result: wall-clock figures rise with it. --no-web skips the browser figure (it needs
the page built: web/run --build-only). Run by bench/run after a Release build.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
BUILD = os.path.join(ROOT, "build", "release")
MUNCH = os.environ.get("MUNCH", os.path.join(BUILD, "app", "munch"))
BENCH = os.path.join(BUILD, "bench", "munch_bench")


def benchmarks(names=("BM_HourOfPlay/memory:1/bag:1|BM_FrameWithBalls/balls:(100|10000)/"
                      "|BalancePlayerHours/(1|0)/")):
    out = subprocess.run([BENCH, "--benchmark_filter=" + names, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def disk_figures(rounds=3):
    """The hour with saves on disk and one file replace, measured back to back in each of `rounds`
    rounds; the medians of each. The disk's speed swings between runs on a shared machine: measured
    minutes apart, the two figures compare the disk's moods rather than the saves."""
    hours, replaces = [], []
    for _ in range(rounds):
        b = benchmarks("BM_HourOfPlay/memory:0/bag:1|BM_SaveToDisk/flush:0")
        hours.append(b["BM_HourOfPlay/memory:0/bag:1/iterations:1/real_time"])
        replaces.append(b["BM_SaveToDisk/flush:0/real_time"]["real_time"] * 1e-9)
    hour = sorted(hours, key=lambda h: h["wall_s_per_hour"])[len(hours) // 2]
    return hour, statistics.median(replaces)


def window_run(work, args, env):
    out = subprocess.run([MUNCH, "--fixed-step", "--json", "--data-dir",
                          tempfile.mkdtemp(dir=work)] + args,
                         check=True, capture_output=True, text=True, env=env).stdout
    return json.loads(out.strip().splitlines()[-1])["window"]


def window_figures(work):
    display = os.path.join(work, "display")
    with open(display, "w") as fd:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd.fileno()), "-screen", "0",
                                 "1920x1920x24", "-nolisten", "tcp"], pass_fds=(fd.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if os.path.getsize(display) > 0:
                break
            time.sleep(0.05)
        # For the window runs only: the browser measured later must not find this display gone.
        env = dict(os.environ, DISPLAY=":" + open(display).read().split()[0], ALSOFT_DRIVERS="null")
        small = window_run(work, ["--seconds", "20", "--size", "540x960"], env)["medianFrameMs"]
        large = window_run(work, ["--seconds", "20", "--size", "780x1688"], env)["medianFrameMs"]
        firsts = [window_run(work, ["--seconds", "0.05"], env)["firstFrameMs"] for _ in range(5)]
        return small, large, statistics.median(firsts)
    finally:
        xvfb.kill()
        xvfb.wait()


def web_figure():
    """The page's first frame with the CPU slowed, and a note: why there is none, if there is none.
    A browser that fails to start is tried once more before the figure is given up."""
    page = os.path.join(ROOT, "build", "web", "page")
    if not os.path.isdir(page):
        return None, "skipped (the page is not built: web/run --build-only)"
    for attempt in range(2):
        run = subprocess.run(["node", os.path.join(ROOT, "bench", "web_throttled.mjs")],
                             capture_output=True, text=True, cwd=ROOT)
        if run.returncode == 0:
            return json.loads(run.stdout.strip().splitlines()[-1])["firstFrameMs"], ""
        print(f"bench/web_throttled.mjs failed (try {attempt + 1}):\n{run.stderr[-2000:]}",
              file=sys.stderr)
    last = (run.stderr.strip().splitlines() or ["no message"])[-1]
    return None, f"failed: {last[:200]}"


def main():
    as_json = "--json" in sys.argv[1:]
    with_web = "--no-web" not in sys.argv[1:]
    b = benchmarks()
    hour_memory = b["BM_HourOfPlay/memory:1/bag:1/iterations:1/real_time"]
    hour_disk, replace_s = disk_figures()
    saves = hour_disk["saves_per_hour"]
    figures = {}

    def add(name, value, unit, aim, note="", at_least=False):
        met = value is not None and (value >= aim if at_least else value <= aim)
        figures[name] = {"value": value, "unit": unit, "aim": aim, "met": met}
        if at_least:
            figures[name]["atLeast"] = True
        if note:
            figures[name]["note"] = note

    memory_s = hour_memory["wall_s_per_hour"]
    add("hour_saves_in_memory", memory_s, "s", 0.4)
    add("hour_saves_on_disk", hour_disk["wall_s_per_hour"], "s", 1.2 * saves * replace_s + memory_s,
        f"{saves:.0f} saves x {replace_s * 1e6:.1f} us per measured replace, x 1.2, + the in-memory hour "
        f"(medians of 3 rounds, each the hour and the replace back to back)")
    for zone, aim, label in ((1, 100, "ns_per_ball_zone"), (0, 50, "ns_per_ball_no_zone")):
        at100 = b[f"BM_FrameWithBalls/balls:100/zone:{zone}"]["ns_per_ball"] * 1e9
        at10k = b[f"BM_FrameWithBalls/balls:10000/zone:{zone}"]["ns_per_ball"] * 1e9
        add(label, at10k, "ns", aim, f"{at100:.0f} ns at 100 balls")
    # The balance lab: casual player-hours of the feeding game per second of wall time. The aim is
    # 1 000 player-hours within a minute on 15 cores, so 1000 / 60 / 15 a core; on all cores at
    # least 0.8 x cores x the one-core rate.
    one = b["BalancePlayerHours/1/iterations:1/real_time"]["player_hours_per_s"]
    every = b["BalancePlayerHours/0/iterations:1/real_time"]
    cores = int(every["threads"])
    per_core_aim = 1000 / 60 / 15
    add("balance_player_hours_per_s_1core", one, "/s", per_core_aim, "four casual players, one thread",
        at_least=True)
    add("balance_player_hours_per_s_all", every["player_hours_per_s"], "/s", per_core_aim * cores,
        f"{cores} threads, four players each", at_least=True)
    # What the lab's code can answer for (its CPU time per player-hour on all cores against one) apart
    # from what the machine gives it (the cores it kept busy): a busy machine lowers only the second.
    # The two rates are compared by their median runs: the best of three catches one core's fast
    # moment far more often than it catches every core's at once, so a ratio of best runs leans
    # against the many threads by the machine's swing alone.
    one_run = b["BalancePlayerHours/1/iterations:1/real_time"]
    one_cpu = one_run["cpu_s_per_player_hour"]
    one_median = one_run["median_player_hours_per_s"]
    add("balance_scaling", every["median_player_hours_per_s"] / (cores * one_median), "x", 0.8,
        f"the all-core rate over cores x the one-core rate (median of 3 runs each; "
        f"{every['player_hours_per_s'] / (cores * one):.2f} with the best of 3 each); CPU time scaling "
        f"{one_cpu / every['cpu_s_per_player_hour']:.2f} (one-core CPU per player-hour over the "
        f"all-core run's, medians of 3), {every['cores_busy']:.1f} of {cores} cores busy", at_least=True)
    work = tempfile.mkdtemp(prefix="munch-table-")
    try:
        small, large, first = window_figures(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    add("frame_540x960_ms", small, "ms", 5)
    add("frame_780x1688_ms", large, "ms", 16)
    add("first_frame_native_ms", first, "ms", 200)
    web_ms, web_note = web_figure() if with_web else (None, "skipped (--no-web)")
    add("web_first_frame_cpu4x_ms", web_ms, "ms", 600, web_note)
    load = list(os.getloadavg())
    if as_json:
        print(json.dumps({"figures": figures, "load": load, "cores": os.cpu_count()}))
        return
    print(f"{'figure':34} {'value':>12} {'aim':>12}  met")
    for name, f in figures.items():
        value = "-" if f["value"] is None else f"{f['value']:.3g} {f['unit']}"
        aim = (">= " if f.get("atLeast") else "") + f"{f['aim']:.3g}"
        print(f"{name:34} {value:>12} {aim:>9} {f['unit']:2}  {'yes' if f['met'] else 'no'}"
              + (f"  ({f['note']})" if "note" in f else ""))
    print(f"load average {load[0]:.1f} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()
