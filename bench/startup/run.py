#!/usr/bin/env python3
"""Starts studydesk (on the demo bank), Jotpad and a plain Qt window in turn, several rounds,
and prints the medians of the time to the end of the first paint and of the resident memory
1.5 s later, with the ratios to the plain window.

    python3 bench/startup/run.py BUILD_DIR [ROUNDS]

BUILD_DIR is a release build with the benchmarks (cmake -S . -B build -G Ninja
-DSD_BUILD_BENCH=ON; cmake --build build --target startup_minimal startup_studydesk
startup_jotpad demo_bank). Needs a display (Xvfb :99 & DISPLAY=:99)."""
import os, shutil, statistics, subprocess, sys, tempfile, time

build = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
app = os.path.join(build, 'app')
programs = ['startup_minimal', 'startup_studydesk', 'startup_jotpad']

folder = tempfile.mkdtemp(prefix='sd-startup-')
try:
    # A program folder as the user has it: the demo bank and its settings, synchronisation off
    # (no network dialog at the start).
    shutil.copytree(os.path.join(app, 'data'), os.path.join(folder, 'data'))
    for name in ('Config.ini', 'kestra.ico'):
        if os.path.exists(os.path.join(app, name)):
            shutil.copy(os.path.join(app, name), folder)
    with open(os.path.join(folder, 'Config.ini'), 'ab') as ini:
        ini.write(b'\n[AppModel]\nIsDataSycnchronization=0\n')
    for p in programs:
        shutil.copy(os.path.join(build, 'bench', 'startup', p), folder)

    results = {p: {'paint': [], 'rss': [], 'libs': []} for p in programs}
    for r in range(rounds + 1):
        order = programs if r % 2 == 0 else list(reversed(programs))
        for p in order:
            env = dict(os.environ, SD_START_NS=str(time.monotonic_ns()))
            out = subprocess.run([os.path.join(folder, p)], cwd=folder, env=env, capture_output=True,
                                 text=True, timeout=60).stdout
            line = [l for l in out.splitlines() if l.startswith('first-paint-ms')]
            if not line:
                sys.exit('%s printed no figures: %s' % (p, out))
            f = line[0].split()
            if r == 0:
                continue  # the first round fills the file cache
            results[p]['paint'].append(float(f[1]))
            results[p]['rss'].append(int(f[3]) / 1024)
            results[p]['libs'].append(int(f[5]))
    floor = results['startup_minimal']
    fp0 = statistics.median(floor['paint'])
    rss0 = statistics.median(floor['rss'])
    print('%-20s %14s %8s %14s %8s %10s' % ('program', 'first paint', 'ratio', 'memory', 'ratio', 'libraries'))
    for p in programs:
        fp = statistics.median(results[p]['paint'])
        rss = statistics.median(results[p]['rss'])
        print('%-20s %11.1f ms %8.2f %11.1f MB %8.2f %10d' % (p, fp, fp / fp0, rss, rss / rss0,
                                                           max(results[p]['libs'])))
finally:
    shutil.rmtree(folder, ignore_errors=True)
