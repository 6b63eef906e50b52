#!/usr/bin/env python3
"""Whether the balance lab's cost per player-hour grows with its threads because of the lab or
because of the machine.

Each round plays, for every thread count K: K threads in one `munch balance` process, and K
processes of one thread each, started together (four casual players a thread either way). Processes
share nothing but the machine: no heap, no lock, no cache line written by two of them. So if K
threads cost more processor time per player-hour than K processes, something in the process is
shared (a lock, a counter, the allocator); if both cost the same, what K workers lose against one
is the machine's (its caches, its memory, its other tenants).

Rounds alternate the order, and each figure is the median of the rounds, since the machine's speed
swings between runs. The one-thread figure is also shown as the best of the rounds, to show how far
a best-of pick on one core sits from a run that needs every core at once.

    python3 bench/balance_scaling.py [--munch PATH] [--rounds N] [--threads 1,2,4,8,15] [--minutes M]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

PLAYERS_PER_THREAD = 4


def launch(munch, jobs, players, length, seed):
    """One `munch balance` run of `players` casual players for `length` minutes each; `seed` is
    the value the players' own random values are drawn from, so separate runs play other games."""
    lab = [munch, "balance", "--strategy", "casual", "--players", str(players), "--jobs", str(jobs)]
    return subprocess.Popen(lab + ["--minutes", str(length), "--seed", str(seed)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def finish(procs):
    """Waits for every process; the sum of their resource use and the wall time of the last."""
    total = {"cpu": 0.0, "faults": 0, "switches": 0}
    for p in procs:
        _, status, use = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            sys.exit(f"balance_scaling: munch balance failed: {p.stderr.read().decode().strip()}")
        total["cpu"] += use.ru_utime + use.ru_stime
        total["faults"] += use.ru_minflt + use.ru_majflt
        total["switches"] += use.ru_nvcsw + use.ru_nivcsw
    return total


def play(munch, threads, length, separate):
    players = threads * PLAYERS_PER_THREAD
    began = time.monotonic()
    if separate:
        procs = [launch(munch, 1, PLAYERS_PER_THREAD, length, k + 1) for k in range(threads)]
    else:
        procs = [launch(munch, threads, players, length, 1)]
    use = finish(procs)
    wall = time.monotonic() - began
    hours = players * length / 60
    return {"cpu_per_hour": use["cpu"] / hours, "faults_per_hour": use["faults"] / hours,
            "switches_per_hour": use["switches"] / hours, "busy": use["cpu"] / wall}


def main():
    cores = os.cpu_count() or 1
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--munch", default="build/release/app/munch")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--threads", default=",".join(str(k) for k in sorted({1, 2, 4, 8, cores}) if k <= cores))
    ap.add_argument("--minutes", type=float, default=60)
    args = ap.parse_args()
    if not os.access(args.munch, os.X_OK):
        sys.exit(f"balance_scaling: no munch at {args.munch} (build it, or give --munch)")
    try:
        counts = [int(k) for k in args.threads.split(",")]
    except ValueError:
        sys.exit(f"balance_scaling: --threads takes counts separated by commas, not {args.threads}")
    if args.rounds < 1 or not counts or min(counts) < 1:
        sys.exit("balance_scaling: --rounds and every thread count must be at least 1")
    if 1 not in counts:
        counts = [1] + counts
    runs = {(k, separate): [] for k in counts for separate in (False, True)}
    for r in range(args.rounds):
        order = [(k, separate) for k in counts for separate in (False, True)]
        for k, separate in order if r % 2 == 0 else reversed(order):
            runs[(k, separate)].append(play(args.munch, k, args.minutes, separate))
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr, flush=True)

    def median(k, separate, key):
        return statistics.median(run[key] for run in runs[(k, separate)])

    one = median(1, False, "cpu_per_hour")
    best_one = min(run["cpu_per_hour"] for run in runs[(1, False)])
    sys.stderr.flush()
    print(f"CPU seconds per casual player-hour, median of {args.rounds} rounds (1 thread: median {one:.3f}, "
          f"best {best_one:.3f}); load {os.getloadavg()[0]:.1f} on {cores} cores at the end")
    print(f"{'threads':>7} {'1 process':>10} {'K procs':>9} {'thr/proc':>9} {'CPU scaling':>12} "
          f"{'busy':>6} {'faults/h':>9} {'switch/h':>9}")
    for k in counts:
        threads = median(k, False, "cpu_per_hour")
        ratios = [a["cpu_per_hour"] / b["cpu_per_hour"] for a, b in zip(runs[(k, False)], runs[(k, True)])]
        print(f"{k:>7} {threads:>10.3f} {median(k, True, 'cpu_per_hour'):>9.3f} "
              f"{statistics.median(ratios):>9.3f} {one / threads:>12.2f} {median(k, False, 'busy'):>6.1f} "
              f"{median(k, False, 'faults_per_hour'):>9.0f} {median(k, False, 'switches_per_hour'):>9.1f}")
    print("thr/proc: K threads in one process over K one-thread processes, per round (near 1: nothing in "
          "the process is shared); CPU scaling: the one-thread median over the K-thread one; busy, faults "
          "and switches of the one-process run")


if __name__ == "__main__":
    main()
