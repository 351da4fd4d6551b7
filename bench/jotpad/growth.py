#!/usr/bin/env python3
"""How each note operation's CPU time grows per ×10 notes, the two sizes run alternately.

    bench/jotpad/growth.py BUILD [--sitting N] [--rounds R] [--small 10000] [--large 100000]
        [--cores 6,7] [--busy N]

Runs `bench_jotpad --sizes R` of BUILD with JOTPAD_BENCH_ONLY set to the small and the large
size in turn, N times each (so both sizes meet the same load), and prints per operation the
ratio of the large size's process CPU time to the small one's for each pair, with the load
average before and after. --cores pins every run to those cores (taskset) and --busy N starts N
loops pinned to the same cores for the whole sitting (a busy machine as CI's).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import benchargs  # noqa: E402

LINE = re.compile(r"^  (.+?): [0-9.]+ ms, process CPU ([0-9.]+) ms; .* most CPU of one stretch in \d+ rounds ([0-9.]+) ms")


def run(build, notes, rounds, cores):
    env = dict(os.environ, JOTPAD_BENCH_ONLY=str(notes), QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(benchargs.pinned(cores) + [os.path.join(build, "bench/jotpad/bench_jotpad"), "--sizes", str(rounds)],
                         env=env, capture_output=True, text=True, check=True).stdout
    figures = {}
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            figures[m.group(1)] = (float(m.group(2)), float(m.group(3)))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sitting", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--small", type=int, default=10000)
    parser.add_argument("--large", type=int, default=100000)
    parser.add_argument("--cores")
    parser.add_argument("--busy", type=int, default=0)
    args = parser.parse_args()
    ratios = {}
    most = {}
    with benchargs.BusyLoops(args.busy, args.cores) as loops:
        print("load before:", open("/proc/loadavg").read().strip() + ("; " + loops.describe() if args.busy else ""))
        for _ in range(args.sitting):
            small = run(args.build, args.small, args.rounds, args.cores)
            large = run(args.build, args.large, args.rounds, args.cores)
            for op, (cpu, _stretch) in large.items():
                if op in small and small[op][0] > 0:
                    ratios.setdefault(op, []).append(cpu / small[op][0])
                most[op] = max(most.get(op, 0), _stretch)
        print("load after:", open("/proc/loadavg").read().strip())
    for op in sorted(ratios):
        values = ", ".join("×%.2f" % r for r in ratios[op])
        print("%s: %s (median ×%.2f); most CPU of one GUI stretch at %d notes %.1f ms"
              % (op, values, statistics.median(ratios[op]), args.large, most[op]))


if __name__ == "__main__":
    main()
