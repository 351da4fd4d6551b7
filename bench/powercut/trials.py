#!/usr/bin/env python3
"""Power-cut trials of the saving paths under the power-loss recorder (plfs.so + pltool).

    trials.py POWERCUT RECORDER_DIR [trials] [path ...]

POWERCUT is the built bench/powercut/powercut; RECORDER_DIR holds plfs.so and pltool. For each
path (answers, notes, config, jotpadconfig, install, lesson, backup, restore, repair, damagedrepair,
settingsrepair, firstpagerepair, indexes) and trial: a fresh folder is prepared and declared
durable, the saving loop runs under the recorder (strict mode: a rename or new file is durable
only after its folder is synced) and is killed at a random moment, the folder is replaced by what
a power cut would have left, and the check reports ok, corrupt or lost (something the program had
told as done is missing). Prints one line per path: trials, corrupt, acknowledged lost.
POWERCUT_WINDOW="a,b" replaces every path's window (seconds), e.g. to cut more installs midway.
POWERCUT_KILL=1 runs the same trials without the recorder: a plain kill -9, after which the disk
keeps everything the kernel had. POWERCUT_WAL=1 makes the backup, restore and repair paths meet
banks another tool switched to WAL mode (see powercut.cpp)."""
import os, random, shutil, subprocess, sys, tempfile, time

powercut, recorder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
trials = int(sys.argv[3]) if len(sys.argv) > 3 else 32
paths = sys.argv[4:] or ['answers', 'notes', 'config', 'jotpadconfig', 'install', 'lesson', 'backup', 'restore', 'repair',
                         'damagedrepair', 'settingsrepair', 'firstpagerepair', 'indexes']
# How long each path runs before the cut at the latest (seconds): the install and the download
# end on their own, so their window spans their whole run.
window = {'answers': (1.5, 4.0), 'notes': (1.5, 4.0), 'config': (2.5, 6.0), 'jotpadconfig': (2.5, 6.0),
          'install': (0.05, 0.8), 'lesson': (0.3, 8.0),
          'backup': (1.5, 6.0), 'restore': (1.5, 6.0), 'repair': (1.0, 12.0), 'damagedrepair': (1.0, 12.0),
          'settingsrepair': (1.0, 12.0), 'firstpagerepair': (1.0, 12.0), 'indexes': (1.5, 6.0)}
if os.environ.get('POWERCUT_WINDOW'):
    window = {p: tuple(float(x) for x in os.environ['POWERCUT_WINDOW'].split(',')) for p in window}
env_base = dict(os.environ, QT_QPA_PLATFORM='offscreen', XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix='powercut-xdg-'),
                ASAN_OPTIONS='verify_asan_link_order=0:detect_leaks=0', PL_MODE='strict')
work = tempfile.mkdtemp(prefix='powercut-')
for path in paths:
    corrupt = lost = finished = 0
    acked_total = 0
    for t in range(trials):
        root, shadow = os.path.join(work, 'root'), os.path.join(work, 'shadow')
        shutil.rmtree(root, ignore_errors=True); shutil.rmtree(shadow, ignore_errors=True)
        subprocess.run([powercut, 'prepare', path, root], check=True, env=env_base, stdout=subprocess.DEVNULL)
        kill_only = bool(os.environ.get('POWERCUT_KILL'))
        if not kill_only:
            subprocess.run([os.path.join(recorder, 'pltool'), 'init', root, shadow], check=True)
        env = env_base if kill_only else dict(env_base, LD_PRELOAD=os.path.join(recorder, 'plfs.so'), PL_ROOT=root,
                                              PL_SHADOW=shadow)
        p = subprocess.Popen([powercut, 'run', path, root], env=env, stdout=subprocess.PIPE, text=True, cwd=root)
        time.sleep(random.uniform(*window[path]))
        p.kill()
        out = p.communicate()[0]
        acks = [int(l.split()[1]) for l in out.split('\n') if l.startswith('ACK ')]
        acked = max(acks) if acks else 0
        acked_total += acked
        finished += acked > 0 and path in ('install', 'lesson', 'repair', 'damagedrepair', 'settingsrepair', 'firstpagerepair')
        for l in out.split('\n'):
            if l and not l.startswith('ACK '):
                print('  run:', l)
        crash = '' if kill_only else subprocess.run([os.path.join(recorder, 'pltool'), 'crash', root, shadow],
                                                    check=True, stdout=subprocess.PIPE, text=True).stdout
        check = subprocess.run([powercut, 'check', path, root, str(acked)], env=env_base, stdout=subprocess.PIPE,
                               text=True).stdout.strip()
        verdict = check.split()[0] if check else 'corrupt'
        corrupt += verdict.startswith('corrupt')
        lost += verdict.startswith('lost')
        if not verdict.startswith('ok'):
            print('  trial %d: %s (acknowledged %d) %s' % (t, check, acked,
                                                         ' '.join(l for l in crash.split('\n') if l.startswith('EMPTY'))))
    noun = {'backup': 'backups', 'restore': 'restores', 'repair': 'repairs', 'damagedrepair': 'repairs',
            'settingsrepair': 'repairs', 'firstpagerepair': 'repairs'}.get(path, 'saves')
    extra = (', %d finished before the cut' % finished if path in ('install', 'lesson')
             else ', %.1f %s acknowledged per trial on average' % (acked_total / trials, noun))
    if path in ('repair', 'damagedrepair', 'settingsrepair', 'firstpagerepair'):
        extra += ', %d trials with a repair told as done' % finished
    print('%s: %d trials, %d corrupt, %d with an acknowledged save lost%s' % (path, trials, corrupt, lost, extra),
          flush=True)
shutil.rmtree(work, ignore_errors=True)
