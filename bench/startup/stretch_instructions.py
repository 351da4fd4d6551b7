#!/usr/bin/env python3
"""Instructions of the GUI thread in each stretch of a start, counts that do not move with the
machine's load: studydesk (startup_studydesk, and with --before the same program of another
build with that build's libraries) and the plain window with the bank (startup_bankfloor) run
once each under callgrind up to the turn after their first paint (SD_QUIT_AT_PAINT), a profile
part cut before every poll of the process (a stretch of the GUI thread ends where it polls, as
the gui-stall probe counts it). Printed per program: the GUI thread's instructions in all, and
each part over --min million instructions with what of the start it holds.

    python3 bench/startup/stretch_instructions.py BUILD_DIR [--before OTHER_BUILD_DIR]
        [--bank FILE] [--min 1.5]

BUILD_DIR and --before as for stalls.py, --bank as there (a fresh copy before every start).
Needs valgrind (callgrind and callgrind_annotate; not among the packages tools/install-deps.sh
installs, as no build or test uses it) and a display, as run.py.
The first part runs from the process's start to its first poll (the loader, the application
object up to its first wait for the X server); the probe's stretches begin after it."""
import glob, os, re, shutil, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
import benchargs  # noqa: E402

args = sys.argv[1:]
before = benchargs.path_option(args, '--before')
bank_source = benchargs.path_option(args, '--bank')
least = float(benchargs.option(args, '--min', '1.5'))
build = os.path.abspath(args[0])
# What a part holds, named by the functions met in it (inclusive, over half a million).
MARKS = [('_dl_start', 'loader'), ('QApplication::QApplication', 'QApplication'), ('MainWidget::MainWidget', 'window made'),
         ('StartUpController::begin', 'open begun'), ('SkinController::choose', 'skin'),
         ('QWidget::ensurePolished', 'polish'), ('FcInit', 'fontconfig set-up'), ('QLayout::activate', 'layout'),
         ('StartUpController::finish', 'open taken over'), ('QWidget::setVisible', 'shown'),
         ('QWidgetPrivate::syncBackingStore', 'paint'), ('MainWidget::showHomePage', 'home screen')]


def parts(out):
    rows = []
    for f in glob.glob(out + '*-01'):
        m = re.search(r'\.(\d+)-01$', f)
        rows.append((int(m.group(1)) if m else 10**9, benchargs.callgrind_total(f), f))
    return sorted(rows)


def marks(f):
    text = subprocess.run(['callgrind_annotate', '--inclusive=yes', f], capture_output=True, text=True).stdout
    seen = []
    for line in text.splitlines():
        fields = line.split()
        if not fields or "'" in line or not fields[0].replace(',', '').isdigit():
            continue
        if int(fields[0].replace(',', '')) < 500000:
            continue
        for key, name in MARKS:
            if key in line and name not in seen:
                seen.append(name)
    return ', '.join(n for _, n in MARKS if n in seen)


programs = [('plain + bank', 'startup_bankfloor', build), ('studydesk', 'startup_studydesk', build)]
if before:
    programs.append(('studydesk before', 'startup_studydesk', before))
folder = tempfile.mkdtemp(prefix='sd-insn-')
try:
    benchargs.program_folder(folder, build)
    bank_file = benchargs.bank_in(folder)
    for name, exe, tree in programs:
        if bank_source:
            benchargs.fresh_bank(bank_source, bank_file)
        shutil.copy(os.path.join(tree, 'bench', 'startup', exe), os.path.join(folder, exe))
        out = os.path.join(folder, 'cg.out')
        for old in glob.glob(out + '*'):
            os.remove(old)
        env = dict(os.environ, SD_QUIT_AT_PAINT='1', SD_START_NS=str(time.monotonic_ns()))
        if tree != build:
            env['LD_LIBRARY_PATH'] = os.path.join(tree, 'app')
        subprocess.run(['valgrind', '--tool=callgrind', '--separate-threads=yes', '--dump-before=poll',
                        '--dump-before=ppoll', '--callgrind-out-file=' + out, os.path.join(folder, exe)],
                       cwd=folder, env=env, capture_output=True, timeout=600)
        rows = parts(out)
        print('%s: GUI thread %.1f M instructions in %d parts' % (name, sum(r[1] for r in rows) / 1e6, len(rows)))
        for part, total, f in rows:
            if total >= least * 1e6:
                print('  part %-6s %6.1f M  %s' % (part if part < 10**9 else 'last', total / 1e6, marks(f)))
finally:
    shutil.rmtree(folder, ignore_errors=True)
