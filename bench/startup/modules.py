#!/usr/bin/env python3
"""Starts studydesk (startup_modules, on the demo bank) again and again in one program folder
and prints, per module, the longest stretch of the GUI thread after its first opening in the
process, with its CPU time: median and largest over the starts.

    python3 bench/startup/modules.py BUILD_DIR [STARTS] [--all-modules] [--bank FILE]

BUILD_DIR is a release build with the benchmarks (cmake --build build --target startup_modules
demo_bank). Needs a display (Xvfb :99 & DISPLAY=:99). The program folder is used once before the
timed starts, as an installed one has been (the one-time maintenance of the bank and the settings
written at the first start are done then). --all-modules sets the edition that shows every module
(Logo/Type 99999: the video and secret-paper modules too). --bank FILE puts that bank file in the
place of the demo bank (the scale benchmark's synthetic banks: bench/scale/README.md)."""
import os, shutil, statistics, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

argv = sys.argv[1:]
bank = benchargs.path_option(argv, '--bank')
build = os.path.abspath(argv[0])
args = [a for a in argv[1:] if not a.startswith('--')]
starts = int(args[0]) if args else 5
all_modules = '--all-modules' in sys.argv

folder = tempfile.mkdtemp(prefix='sd-modules-')
try:
    benchargs.program_folder(folder, build,
                             files=('Config.ini', 'kestra.ico', 'libstudywebview.so', 'libstudymediaengine.so'),
                             settings=b'\n[Logo]\nType=99999\n' if all_modules else b'')
    if bank:
        shutil.copy(bank, benchargs.bank_in(folder))
    program = os.path.join(folder, 'startup_modules')
    shutil.copy(os.path.join(build, 'bench', 'startup', 'startup_modules'), program)

    results = {}
    order = []
    for run in range(starts + 1):
        out = subprocess.run([program], cwd=folder, capture_output=True, text=True, timeout=120).stdout
        lines = [l for l in out.splitlines() if l.startswith('open ')]
        if not lines:
            sys.exit('startup_modules printed no figures: %s' % out)
        if run == 0:
            continue  # the first start uses the folder as an installation is used (see above)
        for l in lines:
            name, rest = l[5:].split(' longest-ms ')
            wall, _, cpu, _, most, _, rss = rest.split()
            if name not in results:
                results[name] = []
                order.append(name)
            results[name].append((float(wall), float(cpu), float(most), int(rss) / 1024))
    print('%-34s %22s %22s %16s %10s' % ('first opening of', 'longest stretch (ms)', 'its CPU (ms)', 'most CPU (ms)',
                                        'memory'))
    for name in order:
        r = results[name]
        walls = [x[0] for x in r]
        cpus = [x[1] for x in r]
        most = [x[2] for x in r]
        rss = [x[3] for x in r]
        print('%-34s %10.1f (max %6.1f) %10.1f (max %6.1f) %6.1f (max %5.1f) %7.1f MB' % (
            name, statistics.median(walls), max(walls), statistics.median(cpus), max(cpus),
            statistics.median(most), max(most), statistics.median(rss)))
    print('%d starts; target: no stretch over 50 ms' % starts)
finally:
    shutil.rmtree(folder, ignore_errors=True)
