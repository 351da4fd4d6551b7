#!/usr/bin/env python3
"""The process's CPU time to the first paint of studydesk against the plain window with the bank,
in many short starts: studydesk of this build, studydesk of another build (--before) and
startup_bankfloor are started in turn, each quitting right after its first paint (SD_QUIT_AT_PAINT),
the order reversed every other round, the bank copied afresh before every start. Prints the load
average before and after, the median CPU time of each program and the median of each round's ratio
of studydesk's CPU time to the floor's. A start takes a fraction of a second, so a sitting can hold
a few hundred rounds, where run.py's medians of ten rounds scatter by about a tenth.

    python3 bench/startup/alternate.py BUILD_DIR [ROUNDS] [--before OTHER_BUILD_DIR] [--bank FILE]

BUILD_DIR, --before and --bank as for run.py (ROUNDS: 100 when not given); needs a display."""
import os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.path_option(args, '--before')
bank_source = benchargs.path_option(args, '--bank')
build = os.path.abspath(args[0])
rounds = int(args[1]) if len(args) > 1 else 100
# (name, the build whose program and libraries run, executable)
programs = [('plain + bank', build, 'startup_bankfloor'), ('studydesk', build, 'startup_studydesk')]
if before:
    programs.append(('studydesk before', before, 'startup_studydesk'))

folder = tempfile.mkdtemp(prefix='sd-alternate-')
try:
    benchargs.program_folder(folder, build)
    bank_file = benchargs.bank_in(folder)
    for index, (_, tree, exe) in enumerate(programs):
        shutil.copy(os.path.join(tree, 'bench', 'startup', exe), os.path.join(folder, '%d_%s' % (index, exe)))
    cpu = {name: [] for name, _, _ in programs}
    print('load average before: %s' % benchargs.load())
    for r in range(rounds):
        order = list(enumerate(programs))
        if r % 2:
            order.reverse()
        for index, (name, tree, exe) in order:
            if bank_source:
                benchargs.fresh_bank(bank_source, bank_file)
            env = dict(os.environ, SD_QUIT_AT_PAINT='1', SD_START_NS=str(time.monotonic_ns()))
            # Another build's program runs with its own layer libraries.
            if tree != build:
                env['LD_LIBRARY_PATH'] = os.path.join(tree, 'app')
            out = subprocess.run([os.path.join(folder, '%d_%s' % (index, exe))], cwd=folder, env=env,
                                 capture_output=True, text=True, timeout=120).stdout.split()
            if 'cpu-ms' not in out:
                sys.exit('%s printed no figures: %s' % (name, ' '.join(out)))
            cpu[name].append(float(out[out.index('cpu-ms') + 1]))
    print('load average after: %s' % benchargs.load())
    floor = cpu['plain + bank']
    for name, _, _ in programs:
        line = '%-16s CPU to the first paint %.1f ms (median of %d starts)' % (name, statistics.median(cpu[name]), rounds)
        if name != 'plain + bank':
            line += ', to the plain window with the bank %.3f (median of the rounds\' ratios)' % statistics.median(
                own / base for own, base in zip(cpu[name], floor))
        print(line)
finally:
    shutil.rmtree(folder, ignore_errors=True)
