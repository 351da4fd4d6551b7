#!/usr/bin/env python3
"""Runs bench_day (a day's mixed use of studydesk, its memory each minute) in a program folder
made from a build's demo installation, with every module shown, and prints its table and verdict
with the load average before and after.

    python3 bench/day/day.py BUILD_DIR [--minutes N] [--skip STEP,...] [--heaptrack FILE] [--let-go-fonts]

BUILD_DIR is a release build with the benchmarks (cmake --build BUILD --target bench_day
demo_bank). --heaptrack FILE runs it under heaptrack, its profile written to FILE (.zst added by
heaptrack), left without closing anything so that what is live at the end counts as kept. --skip leaves those steps out of the rounds (pages, practice, search, exam, reports,
modules). --let-go-fonts lets Qt's font engines not in use go with the glyphs they drew at each
minute's sample and prints the heap in use after it (a probe: what grows beside the glyphs). Jotpad's list of every note is bench_day --jotpad, run directly (README.md)."""
import os, shutil, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

argv = sys.argv[1:]
minutes = benchargs.option(argv, '--minutes', '60')
skip = benchargs.option(argv, '--skip')
profile = benchargs.path_option(argv, '--heaptrack')
build = os.path.abspath(argv[0])

folder = tempfile.mkdtemp(prefix='sd-day-')
try:
    benchargs.program_folder(folder, build,
                             files=('Config.ini', 'kestra.ico', 'libstudywebview.so', 'libstudymediaengine.so'),
                             settings=b'\n[Logo]\nType=99999\n')
    program = os.path.join(folder, 'bench_day')
    shutil.copy(os.path.join(build, 'bench', 'day', 'bench_day'), program)
    command = [program, '--minutes', minutes] + (['--skip', skip] if skip else [])
    if '--let-go-fonts' in argv:
        command.append('--let-go-fonts')
    if profile:
        # What is live at the end is kept (nothing closed): heaptrack_print -d SHORT LONG of two
        # runs names the call sites whose live memory grew between them.
        command = ['heaptrack', '-o', profile] + command + ['--live-at-end']
    print('load before: %s' % benchargs.load(), flush=True)
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    # (the offscreen platform's notes on what it does not support go with the rest of stderr)
    with open(os.path.join(folder, 'stderr.txt'), 'w') as errors:
        code = subprocess.run(command, cwd=folder, env=env, stderr=errors).returncode
    print('load after: %s' % benchargs.load(), flush=True)
    sys.exit(code)
finally:
    shutil.rmtree(folder, ignore_errors=True)
