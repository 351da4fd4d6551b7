#!/usr/bin/env python3
"""Runs the benchmarks whose figures the README states, one after the other in one sitting, and
prints their output with the machine's load before and after each: the start-up (studydesk and
Jotpad against the plain windows, with the CPU time to the first paint), the scale benchmark, the
first opening of every module of the real window on the scale benchmark's three banks, the data
layer against its C-API floor (--quick), the search and review lists (on the 50,000-question bank,
and as lists175 on a bank of 175,000 questions) and the practice pages. On a machine shared with
other work the CPU times are the figures to judge by: the wall times there are mostly the wait
for a core.

    python3 bench/side_by_side.py BUILD_DIR [--before OTHER_BUILD_DIR] [--rounds N] [--only NAMES]

BUILD_DIR is a release build with the benchmarks (cmake -S . -B build -G Ninja
-DCMAKE_BUILD_TYPE=Release -DSD_BUILD_BENCH=ON; cmake --build build --target startup_minimal
startup_studydesk startup_jotpad startup_modules demo_bank bench_scale bench_data bench_lists
bench_practice). With --before, a build of an earlier state of the code runs too, in turn with
it: the start-up programs in the same rounds, the other benchmarks after, before, before, after.
--only takes a comma-separated subset of startup, scale, window, data, lists, lists175, practice.
The start-up and the window need a display (Xvfb :99 & DISPLAY=:99); the banks are kept in a
temporary folder for the run."""
import os, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.option(args, '--before')
rounds = benchargs.option(args, '--rounds', '12')
only = benchargs.option(args, '--only', 'startup,scale,window,data,lists,lists175,practice').split(',')
build = os.path.abspath(args[0])
builds = [('after', build)] + ([('before', os.path.abspath(before))] if before else [])


def load():
    return 'load average ' + benchargs.load()


def run(title, command, env=None):
    print('=== %s (%s)' % (title, load()), flush=True)
    out = subprocess.run(command, capture_output=True, text=True, env=env)
    lines = [l for l in out.stdout.splitlines() if not l.startswith('phase ')]
    print('\n'.join(lines), flush=True)
    if out.returncode != 0:
        print('(exit %d) %s' % (out.returncode, out.stderr[-2000:]), flush=True)


with tempfile.TemporaryDirectory(prefix='sd-figures-') as folder:
    if 'startup' in only:
        command = [sys.executable, os.path.join(here, 'startup', 'run.py'), build, rounds]
        if before:
            command += ['--before', os.path.abspath(before)]
        run('start-up, %s rounds' % rounds, command)
    # The other benchmarks: the builds in turn, twice, on the same banks.
    for name, exe, extra in (('scale', 'scale/bench_scale', ['--repeats', '3']),
                             ('data', 'data/bench_data', ['--quick']),
                             ('lists', 'lists/bench_lists', ['--repeats', '5']),
                             ('lists175', 'lists/bench_lists', ['--repeats', '3', '--questions', '175000']),
                             ('practice', 'practice/bench_practice', ['--repeats', '5'])):
        if name not in only:
            continue
        for turn in range(2 if before else 1):
            for label, tree in (builds if turn % 2 == 0 else list(reversed(builds))):
                env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
                run('%s, %s, turn %d' % (name, label, turn + 1),
                    [os.path.join(tree, 'bench', exe), '--bank', os.path.join(folder, name)] + extra, env)
    if 'window' in only:
        # The real window on the scale benchmark's banks (built here if the scale benchmark did
        # not run): every module's first opening (modules.py, three starts each), the builds in turn.
        for size in (1750, 17500, 175000):
            bank = os.path.join(folder, 'scale', str(size), 'bank', 'DarezedAD.db')
            if not os.path.exists(bank):
                run('building the bank of %d questions' % size,
                    [os.path.join(build, 'bench', 'scale', 'bench_scale'), '--bank', os.path.join(folder, 'scale'),
                     '--sizes', str(size), '--repeats', '1'], dict(os.environ, QT_QPA_PLATFORM='offscreen'))
            for label, tree in builds:
                run('window on %d questions, %s' % (size, label),
                    [sys.executable, os.path.join(here, 'startup', 'modules.py'), tree, '3', '--bank', bank])
    print('=== end (%s)' % load())
