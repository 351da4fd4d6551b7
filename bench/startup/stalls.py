#!/usr/bin/env python3
"""The GUI thread's stretches of a start: studydesk (startup_studydesk) and the plain window that
opens the same bank (startup_bankfloor) started in turn, each under the gui-stall probe, and for
every start the most CPU time of one stretch begun before the end of the first paint ("first")
and of one begun in the 1.5 s after it ("later"), with the wall time of that stretch and the
number of stretches over 50 ms of CPU. A stretch is the time between two waits of the GUI thread
(the X connection's replies count as waits, as they do for input); the one that holds the first
paint goes on with what the event loop takes before its next wait (the home screen's first turn
when it comes before that wait), and counts as "first".

    python3 bench/startup/stalls.py BUILD_DIR [STARTS] [--before OTHER_BUILD_DIR] [--bank FILE]
        [--cores 6,7] [--busy N] [--probe gui-stall.so]

BUILD_DIR as for run.py. --bank copies FILE in the place of the demo bank before every start (the
first start after installing it). --cores pins every start to those cores (taskset) and --busy N
starts N loops pinned to the same cores for the whole run (a busy machine as CI's), ended at the
end. --probe names the probe (default BUILD_DIR/gui-stall.so, built as its README says:
gcc -O2 -shared -fPIC -o build/gui-stall.so ../shared/tools/gui-stall/gui-stall.c -ldl). The
first round only warms the file cache; the order is reversed every other round. The load average
is printed before and after."""
import os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.path_option(args, '--before')
bank_source = benchargs.path_option(args, '--bank')
cores = benchargs.option(args, '--cores')
busy = int(benchargs.option(args, '--busy', '0'))
build = os.path.abspath(args[0])
probe = os.path.abspath(benchargs.option(args, '--probe', os.path.join(build, 'gui-stall.so')))
starts = int(args[1]) if len(args) > 1 else 5
if not os.path.exists(probe):
    sys.exit('no probe at %s (see --probe)' % probe)
programs = [('plain + bank', 'startup_bankfloor'), ('studydesk', 'startup_studydesk')]
if before:
    programs.append(('studydesk before', 'startup_studydesk_before'))

folder = tempfile.mkdtemp(prefix='sd-stalls-')
loops = benchargs.BusyLoops(busy, cores)
try:
    benchargs.program_folder(folder, build)
    bank_file = benchargs.bank_in(folder)
    for _, exe in programs:
        source = (os.path.join(before, 'bench', 'startup', exe[:-len('_before')])
                  if exe.endswith('_before') else os.path.join(build, 'bench', 'startup', exe))
        shutil.copy(source, os.path.join(folder, exe))
    pin = benchargs.pinned(cores)
    loops.start()
    print('load before: %s; %s' % (benchargs.load(), loops.describe()))

    results = {name: [] for name, _ in programs}
    for r in range(starts + 1):
        order = programs if r % 2 == 0 else list(reversed(programs))
        for name, exe in order:
            if bank_source:
                benchargs.fresh_bank(bank_source, bank_file)
            stalls = os.path.join(folder, 'stalls.txt')
            start_ns = time.monotonic_ns()
            env = dict(os.environ, SD_START_NS=str(start_ns), LD_PRELOAD=probe, GUI_STALL_OUT=stalls,
                       GUI_STALL_MIN_MS='5')
            if exe.endswith('_before'):
                # Its own layer libraries (a copy of the other build's program folder runs too).
                env['LD_LIBRARY_PATH'] = os.path.join(before, 'app')
            out = subprocess.run(pin + [os.path.join(folder, exe)], cwd=folder, env=env, capture_output=True,
                                 text=True, timeout=120).stdout
            line = [l for l in out.splitlines() if l.startswith('first-paint-ms')]
            if not line:
                sys.exit('%s printed no figures: %s' % (name, out))
            f = line[0].split()
            paint_end = start_ns / 1e6 + float(f[1])  # CLOCK_MONOTONIC, ms
            first, later = (0.0, 0.0), (0.0, 0.0)
            over = 0
            with open(stalls) as s:
                t0 = None
                for row in s:
                    if row.startswith('# t0_monotonic_ms'):
                        t0 = float(row.split()[2])
                        continue
                    at, wall, cpu = map(float, row.split())
                    if cpu > 50:
                        over += 1
                    if t0 + at < paint_end:
                        first = max(first, (cpu, wall))
                    elif t0 + at < paint_end + 1500:
                        later = max(later, (cpu, wall))
            if r > 0:
                results[name].append((first, later, over, float(f[7])))
    print('load after: %s' % benchargs.load())
    print('%-18s %-34s %-34s %s' % ('program', 'first: CPU (wall) per start, ms', 'later: CPU (wall) per start, ms',
                                   'over 50 ms CPU; CPU to first paint, median'))
    for name, _ in programs:
        rows = results[name]
        print('%-18s %-34s %-34s %d; %.1f ms' % (
            name, ' '.join('%.1f(%.0f)' % (r[0][0], r[0][1]) for r in rows),
            ' '.join('%.1f(%.0f)' % (r[1][0], r[1][1]) for r in rows), sum(r[2] for r in rows),
            statistics.median(r[3] for r in rows)))
    for name, _ in programs[1:]:
        ratios = [a[3] / b[3] for a, b in zip(results[name], results['plain + bank'])]
        print('%-18s CPU to first paint / the plain window with the bank: %s (median %.2f)' % (
            name, ' '.join('%.2f' % x for x in ratios), statistics.median(ratios)))
finally:
    loops.stop()
    shutil.rmtree(folder, ignore_errors=True)
