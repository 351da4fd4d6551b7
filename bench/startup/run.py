#!/usr/bin/env python3
"""Starts studydesk (on the demo bank), Jotpad and three plain Qt windows (one of the main
window's size, one of 400 x 300, and one of the main window's size that first opens the demo
bank through the data layer, as studydesk must before its first paint; all without Qt's OpenGL
integration, as the two programs) in turn, several rounds, and prints the medians of the time to
the end of the first paint, of the CPU time the process used until then (the figure that holds
on a busy machine: the wall time there is mostly the wait for a core and for the X server) and
of the resident memory 1.5 s later, with the ratios to the plain window of the main window's
size (the median of the ratios of each round) and to the small one; for studydesk also when its
home screen, which slides in after the first paint, was first painted in its place, and the CPU
time until then, and its ratios to the plain window with the bank.

    python3 bench/startup/run.py BUILD_DIR [ROUNDS] [--before OTHER_BUILD_DIR] [--bank FILE]

BUILD_DIR is a release build with the benchmarks (cmake -S . -B build -G Ninja
-DSD_BUILD_BENCH=ON; cmake --build build --target startup_minimal startup_bankfloor
startup_studydesk startup_jotpad demo_bank). Needs a display (Xvfb :99 & DISPLAY=:99). With
--before, studydesk and Jotpad of another build (an earlier state of the code) are started in the
same rounds too, in the same program folder: "before" and "after" compared side by side. With
--bank, the bank file FILE (a package's bank, as makebank --synthetic writes it: no index of the
data layer) is copied in the place of the demo bank before every start of every program, so each
start is the first after installing it."""
import os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.path_option(args, '--before')
bank_source = benchargs.path_option(args, '--bank')
build = os.path.abspath(args[0])
rounds = int(args[1]) if len(args) > 1 else 10
# (name, executable, arguments)
programs = [('plain window', 'startup_minimal', []), ('plain 400x300', 'startup_minimal', ['small']),
            ('plain + bank', 'startup_bankfloor', []), ('studydesk', 'startup_studydesk', []),
            ('Jotpad', 'startup_jotpad', [])]
if before:
    programs += [('studydesk before', 'startup_studydesk_before', []), ('Jotpad before', 'startup_jotpad_before', [])]

folder = tempfile.mkdtemp(prefix='sd-startup-')
try:
    # A program folder as the user has it: the demo bank and its settings, synchronisation off
    # (no network dialog at the start).
    benchargs.program_folder(folder, build)
    bank_file = benchargs.bank_in(folder) if bank_source else None
    for exe in sorted({p[1] for p in programs}):
        if exe.endswith('_before'):
            shutil.copy(os.path.join(before, 'bench', 'startup', exe[:-len('_before')]), os.path.join(folder, exe))
        else:
            shutil.copy(os.path.join(build, 'bench', 'startup', exe), folder)

    results = {p[0]: {'paint': [], 'rss': [], 'libs': [], 'ratio': [], 'small': [], 'cpu': [], 'cpuratio': [],
                      'cpusmall': []} for p in programs}
    for r in range(rounds + 1):
        order = programs if r % 2 == 0 else list(reversed(programs))
        figures = {}
        for name, exe, arguments in order:
            if bank_file:
                # The first start after installing the bank: a fresh copy, no journal beside it.
                benchargs.fresh_bank(bank_source, bank_file)
            env = dict(os.environ, SD_START_NS=str(time.monotonic_ns()))
            if exe.endswith('_before'):
                # With its own build's layer libraries (they lie beside its program, not in the
                # folder it runs from), as stalls.py does.
                env['LD_LIBRARY_PATH'] = os.path.join(before, 'app')
            out = subprocess.run([os.path.join(folder, exe)] + arguments, cwd=folder, env=env, capture_output=True,
                                 text=True, timeout=60).stdout
            line = [l for l in out.splitlines() if l.startswith('first-paint-ms')]
            if not line:
                sys.exit('%s printed no figures: %s' % (name, out))
            f = line[0].split()
            figures[name] = (float(f[1]), int(f[3]) / 1024, int(f[5]), float(f[7]) if len(f) > 7 else float('nan'),
                             dict(zip(f[8::2], map(float, f[9::2]))))
        if r == 0:
            continue  # the first round fills the file cache
        for name, _, _ in programs:
            paint, rss, libs, cpu, extra = figures[name]
            for key, value in extra.items():
                results[name].setdefault(key, []).append(value)
            results[name]['paint'].append(paint)
            results[name]['cpu'].append(cpu)
            results[name]['cpuratio'].append(cpu / figures['plain window'][3])
            results[name]['cpusmall'].append(cpu / figures['plain 400x300'][3])
            results[name]['rss'].append(rss)
            results[name]['libs'].append(libs)
            results[name]['ratio'].append(paint / figures['plain window'][0])
            results[name]['small'].append(paint / figures['plain 400x300'][0])
            bank = figures['plain + bank']
            results[name].setdefault('tobank', []).append((paint / bank[0], cpu / bank[3], rss / bank[1]))
    rss0 = statistics.median(results['plain window']['rss'])
    print('%-16s %14s %8s %10s %14s %8s %10s %14s %8s %10s' % (
        'program', 'first paint', 'ratio', 'to small', 'its CPU', 'ratio', 'to small', 'memory', 'ratio', 'libraries'))
    for name, _, _ in programs:
        r = results[name]
        rss = statistics.median(r['rss'])
        print('%-16s %11.1f ms %8.2f %10.2f %11.1f ms %8.2f %10.2f %11.1f MB %8.2f %10d' % (
            name, statistics.median(r['paint']), statistics.median(r['ratio']), statistics.median(r['small']),
            statistics.median(r['cpu']), statistics.median(r['cpuratio']), statistics.median(r['cpusmall']),
            rss, rss / rss0, max(r['libs'])))
    print('%d rounds; ratios: median of the ratios of each round; CPU: the process\'s until its first paint' % rounds)
    # The plain window that first opens the bank does what studydesk cannot leave out before its
    # first paint: studydesk's figures to it.
    for name in ('studydesk', 'studydesk before'):
        if name in results:
            ratios = results[name]['tobank']
            print('%-16s to the plain window with the bank: first paint %.2f, CPU %.2f, memory %.2f' % (
                name, statistics.median(r[0] for r in ratios), statistics.median(r[1] for r in ratios),
                statistics.median(r[2] for r in ratios)))
    # studydesk's home screen slides in after the first paint: its first paint in its place.
    for name, _, _ in programs:
        r = results[name]
        if r.get('home-in-ms'):
            print('%-16s home screen in its place at %.1f ms, CPU %.1f ms (medians; %d of %d rounds)' % (
                name, statistics.median(r['home-in-ms']), statistics.median(r['home-cpu-ms']), len(r['home-in-ms']),
                rounds))
finally:
    shutil.rmtree(folder, ignore_errors=True)
