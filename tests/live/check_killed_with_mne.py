#!/usr/bin/env python3
"""A recording killed at a random moment, read by MNE-Python (a reader that
is not ours), which takes the header's -1 records as a recording that was
not stopped: every complete record comes out, the same samples as a whole
run with the same seed, and the host's annotations with them.

usage: check_killed_with_mne.py VXHOST SCRATCH_DIR
Exits 77 (skipped) when MNE is not installed.
"""
import os
import random
import subprocess
import sys
import time
import warnings

try:
    import mne
    import numpy as np
except ImportError as e:
    print(f"skipped: MNE-Python is not installed ({e}); scripts/setup.sh installs python3-mne")
    sys.exit(77)

vxhost, scratch = sys.argv[1], sys.argv[2]
os.makedirs(scratch, exist_ok=True)
killed, whole = os.path.join(scratch, "killed.edf"), os.path.join(scratch, "whole.edf")
for f in (killed, whole):
    if os.path.exists(f):
        os.remove(f)
sim = ["record", "--from", "sim", "--seed", "11", "--channel", "1", "--zero", "0.05", "--hundred", "4.8"]
delay = random.uniform(0.4, 2.5)
child = subprocess.Popen([vxhost] + sim + ["--speed", "25", "-o", killed],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(delay)
child.kill()
child.wait()
subprocess.run([vxhost] + sim + ["--speed", "200", "--duration", "90", "-o", whole], check=True,
               stdout=subprocess.DEVNULL)

failures = []
with warnings.catch_warnings(record=True) as said:
    warnings.simplefilter("always")
    raw = mne.io.read_raw_edf(killed, preload=True, verbose="error")
reference = mne.io.read_raw_edf(whole, preload=True, verbose="error")
n = raw.n_times
if n == 0 or n % 100 != 0:
    failures.append(f"{n} samples: not whole records of 100")
if raw.ch_names != ["Photometer", "Photometer A"]:
    failures.append(f"channels {raw.ch_names}")
a, b = raw.get_data(), reference.get_data()[:, :n]
if not np.array_equal(a[0], b[0]):
    failures.append("the killed file's photometer samples are not the whole run's")
if not np.array_equal(np.isnan(a[1]), np.isnan(b[1])) or np.nanmax(np.abs(a[1] - b[1])) > 1e-9:
    failures.append("the killed file's computed samples are not the whole run's")
texts = list(raw.annotations.description)
if not any(t.startswith("vxhost: recording started") for t in texts):
    failures.append(f"no start annotation among {texts[:5]}")
print(f"killed after {delay:.2f} s: MNE read {n // 100} complete records")
if failures:
    print("FAILED:\n  " + "\n  ".join(failures))
    sys.exit(1)
