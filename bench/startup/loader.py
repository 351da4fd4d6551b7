#!/usr/bin/env python3
"""The dynamic loader's share of a start: studydesk (startup_studydesk, and with --before the same
program of another build with that build's libraries) and the plain window with the bank
(startup_bankfloor), each started STARTS times in turn up to its first paint (SD_QUIT_AT_PAINT),
with the loader's own statistics (LD_DEBUG=statistics: the relocations done at start, those the
loader found in its cache, the relative ones, its time at start and the relocations of the whole
run, lazy bindings and the libraries loaded later included) and the process's CPU time to the
first paint. Printed: the median of each figure per program. With --callgrind each program also
runs once under callgrind, and the loader's instructions are printed by part: before main()
(`_dl_start`: loading and relocating), the libraries' constructors (`_dl_init`), the lazy bindings
(`_dl_fixup`) and every symbol lookup of the run (`_dl_lookup_symbol_x`); the whole process's
instructions to the first paint beside them.

    python3 bench/startup/loader.py BUILD_DIR [STARTS] [--before OTHER_BUILD_DIR] [--bank FILE]
        [--callgrind]

BUILD_DIR, --before and --bank as for stalls.py. Needs a display, as run.py; --callgrind needs
valgrind (not among the packages tools/install-deps.sh installs). The first round only warms the
file cache; the order is reversed every other round. The load average is printed before and
after."""
import glob, os, re, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.path_option(args, '--before')
bank_source = benchargs.path_option(args, '--bank')
with_callgrind = '--callgrind' in args
if with_callgrind:
    args.remove('--callgrind')
build = os.path.abspath(args[0])
starts = int(args[1]) if len(args) > 1 else 10
programs = [('plain + bank', 'startup_bankfloor', build), ('studydesk', 'startup_studydesk', build)]
if before:
    programs.append(('studydesk before', 'startup_studydesk', before))
# The loader's statistics, by the words it prints them with.
FIGURES = [('relocations', r'(?<!final) number of relocations: +(\d+)'),
           ('from cache', r'(?<!final) number of relocations from cache: +(\d+)'),
           ('relative', r'number of relative relocations: +(\d+)'),
           ('final', r'final number of relocations: +(\d+)'),
           ('final from cache', r'final number of relocations from cache: +(\d+)'),
           ('loader Mcycles', r'total startup time in dynamic loader: ([\d,]+) cycles'),
           ('relocating Mcycles', r'time needed for relocation: ([\d,]+) cycles')]
# The loader's parts under callgrind, by the function that holds each (inclusive).
PARTS = [('before main()', '_dl_start'), ('constructors', '_dl_init'), ('lazy bindings', '_dl_fixup'),
         ('symbol lookups', '_dl_lookup_symbol_x'), ('main()', 'main')]


def executable(folder, exe, tree):
    return os.path.join(folder, exe + ('' if tree == build else '_before'))


def environment(tree, **extra):
    env = dict(os.environ, SD_QUIT_AT_PAINT='1', SD_START_NS=str(time.monotonic_ns()), **extra)
    if tree != build:
        # With its own build's layer libraries (they lie beside its program), as stalls.py does.
        env['LD_LIBRARY_PATH'] = os.path.join(tree, 'app')
    return env


def inclusive(profile, function):
    text = subprocess.run(['callgrind_annotate', '--inclusive=yes', '--threshold=100', profile],
                          capture_output=True, text=True).stdout
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0].replace(',', '').isdigit() and re.search(
                r'[\s:]%s(\s|$| \[|\()' % re.escape(function), line):
            return int(fields[0].replace(',', ''))
    return 0


folder = tempfile.mkdtemp(prefix='sd-loader-')
try:
    benchargs.program_folder(folder, build)
    bank_file = benchargs.bank_in(folder)
    for _, exe, tree in programs:
        shutil.copy(os.path.join(tree, 'bench', 'startup', exe), executable(folder, exe, tree))
    print('load before: %s' % benchargs.load())
    results = {name: {} for name, _, _ in programs}
    for r in range(starts + 1):
        order = programs if r % 2 == 0 else list(reversed(programs))
        for name, exe, tree in order:
            if bank_source:
                benchargs.fresh_bank(bank_source, bank_file)
            stats = os.path.join(folder, 'ld-stats')
            for old in glob.glob(stats + '*'):
                os.remove(old)
            out = subprocess.run([executable(folder, exe, tree)], cwd=folder, capture_output=True, text=True,
                                 timeout=60, env=environment(tree, LD_DEBUG='statistics',
                                                             LD_DEBUG_OUTPUT=stats)).stdout
            line = [l for l in out.splitlines() if l.startswith('first-paint-ms')]
            if not line:
                sys.exit('%s printed no figures: %s' % (name, out))
            if r == 0:
                continue  # the first round fills the file cache
            figures = {'CPU ms to first paint': float(line[0].split()[7])}
            text = ''.join(open(f, errors='replace').read() for f in glob.glob(stats + '*'))
            for key, pattern in FIGURES:
                found = re.findall(pattern, text)
                if found:
                    value = float(found[0].replace(',', ''))
                    figures[key] = value / 1e6 if 'cycles' in key else value
            for key, value in figures.items():
                results[name].setdefault(key, []).append(value)
    print('load after: %s; %d starts each, medians' % (benchargs.load(), starts))
    keys = ['CPU ms to first paint'] + [k for k, _ in FIGURES]
    print('%-18s' % 'program' + ''.join('%20s' % k for k in keys))
    for name, _, _ in programs:
        print('%-18s' % name + ''.join('%20.1f' % statistics.median(results[name][k]) if results[name].get(k)
                                       else '%20s' % '-' for k in keys))
    if with_callgrind:
        print('callgrind, one start each, M instructions (the process, every thread):')
        print('%-18s' % 'program' + ''.join('%16s' % p for p, _ in PARTS) + '%16s' % 'in all')
        for name, exe, tree in programs:
            if bank_source:
                benchargs.fresh_bank(bank_source, bank_file)
            profile = os.path.join(folder, 'cg.out')
            subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=' + profile,
                            executable(folder, exe, tree)], cwd=folder, env=environment(tree), capture_output=True,
                           timeout=600)
            total = benchargs.callgrind_total(profile)
            print('%-18s' % name + ''.join('%16.2f' % (inclusive(profile, f) / 1e6) for _, f in PARTS)
                  + '%16.1f' % (total / 1e6))
finally:
    shutil.rmtree(folder, ignore_errors=True)
