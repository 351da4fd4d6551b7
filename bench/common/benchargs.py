"""What the Python benchmark scripts share: their options, the machine's load, the busy loops and
pinned cores of a busy machine, the program folder made from a build's demo installation, and the
instructions a callgrind profile counted.

A script beside bench/ imports it after putting this folder on its path:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'common'))
    import benchargs
"""
import os
import shutil
import subprocess
import sys

BANK_NAME = 'DarezedAD.db'


def option(args, name, default=None):
    """Takes `name VALUE` out of args (a list) and gives VALUE, or default where name is not there."""
    if name in args:
        at = args.index(name)
        value = args[at + 1]
        del args[at:at + 2]
        return value
    return default


def path_option(args, name):
    """As option(), the value made an absolute path; None where name is not there."""
    value = option(args, name)
    return os.path.abspath(value) if value else None


def load():
    """The load averages of 1, 5 and 15 minutes, as /proc/loadavg gives them."""
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def pinned(cores):
    """The command prefix that runs a program on those cores ("6,7"), none where cores is empty."""
    return ['taskset', '-c', cores] if cores else []


class BusyLoops:
    """count shell loops that keep a core busy each (on cores, where given), for a machine as
    busy as CI's: start() starts them, stop() ends them (in a finally, or as a with block)."""

    def __init__(self, count, cores=None):
        self.count = count
        self.cores = cores
        self.loops = []

    def start(self):
        for _ in range(self.count):
            self.loops.append(subprocess.Popen(pinned(self.cores) + ['sh', '-c', 'while :; do :; done'],
                                               stdout=subprocess.DEVNULL))
        return self

    def stop(self):
        for loop in self.loops:
            loop.kill()
            loop.wait()
        self.loops = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()

    def describe(self):
        return '%d busy loops%s' % (self.count, ' on cores ' + self.cores if self.cores else '')


def program_folder(folder, build, files=('Config.ini', 'kestra.ico'), settings=b''):
    """Fills folder as the user's program folder: the build's demo bank and its settings (files
    copied from BUILD/app where they exist), synchronisation off (no network dialog at the start),
    then settings (more ini lines)."""
    app = os.path.join(build, 'app')
    shutil.copytree(os.path.join(app, 'data'), os.path.join(folder, 'data'))
    for name in files:
        if os.path.exists(os.path.join(app, name)):
            shutil.copy(os.path.join(app, name), folder)
    with open(os.path.join(folder, 'Config.ini'), 'ab') as ini:
        ini.write(b'\n[AppModel]\nIsDataSycnchronization=0\n' + settings)


def bank_in(folder):
    """The one bank file of the program folder; ends the script where there is not exactly one."""
    banks = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(folder, 'data')) for f in files
             if f == BANK_NAME]
    if len(banks) != 1:
        sys.exit('the demo program folder holds %d banks, not one' % len(banks))
    return banks[0]


def fresh_bank(source, bank_file):
    """Puts a copy of source in the place of bank_file with no journal beside it: the first start
    after installing that bank."""
    shutil.copy(source, bank_file)
    for extra in ('-journal', '-wal', '-shm'):
        if os.path.exists(bank_file + extra):
            os.remove(bank_file + extra)


def callgrind_total(profile):
    """The instructions a callgrind profile counted in all (its summary line), 0 where it has none."""
    with open(profile, errors='replace') as data:
        for line in data:
            if line.startswith(('summary:', 'totals:')):
                return int(line.split()[1])
    return 0
