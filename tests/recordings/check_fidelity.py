#!/usr/bin/env python3
"""Results a scientist can trust, checked with readers no one here wrote and
with plain numpy:

- readings taken from the data keep their precision: on recordings whose
  levels sit on no round number (a 16-bit EDF+D, and a 24-bit BDF+D of an
  inverted detector whose signal falls as light rises), every step's mean
  absorbance from 1 to 100 %T lies within 0.001 A of what numpy gives with
  the unrounded readings, from the command line and through the setup
  dialog's Use Range Mean; a reading that its entry must round by more than
  0.01 % of the span is warned about;
- every sample keeps its own time: the EDF+D result, read by the plain
  reader of plain_edf.py (which honours the time-keeping annotations), has
  every sample and every annotation at the input's time, as the summary and
  `vxhost info` of the result say; with --fill-gaps, MNE (which joins the
  gaps of EDF+D) finds a sample recorded at 112 s at 112 s;
- annotations come whole, the result's own record of how it was made too.

usage: check_fidelity.py VXHOST SCRATCH_DIR
Exits 77 (skipped) when numpy or MNE is not installed.
"""
import json
import os
import re
import subprocess
import sys

try:
    import mne
    import numpy as np
except ImportError as e:
    print(f"skipped: numpy or MNE-Python is not installed ({e}); scripts/setup.sh installs them")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plain_edf  # noqa: E402

failures = []
checks = 0
RATE = 100
LEVELS_T = [1, 2, 5, 10, 20, 50, 100]  # the samples' %T
LONG_NOTE = "Sample holder refilled from the second stock, lot 7-42b, checked twice"  # over 40 bytes


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(vxhost, *args, expect=0):
    done = subprocess.run([vxhost, *args], capture_output=True, text=True)
    if done.returncode != expect:
        print(done.stdout, done.stderr)
        sys.exit(f"vxhost {' '.join(args[:2])} exited {done.returncode}, not {expect}")
    return done


def fixture(path, bdf, dark, blank, physical, rng):
    """Three stretches of 1 s records: dark and blank (0-10 s); samples at
    1, 2 and 5 %T (40-61 s); at 10, 20, 50 and 100 %T (100-128 s). Each step
    is annotated with its duration; a little noise keeps every mean off the
    signal's levels."""
    lo, hi = (-8388608, 8388607) if bdf else (-32768, 32767)
    signal = plain_edf.Signal("Photodiode", "mV", physical[0], physical[1], lo, hi, RATE)
    steps = [(0, 5, "Dark", None), (5, 5, "Blank", 100)]
    steps += [(40 + 7 * i, 7, f"Sample {t} %T", t) for i, t in enumerate(LEVELS_T[:3])]
    steps += [(100 + 7 * i, 7, f"Sample {t} %T", t) for i, t in enumerate(LEVELS_T[3:])]
    records = []
    for onset, length, _, t in steps:
        level = dark if t is None else dark + (blank - dark) * t / 100
        for s in range(length):
            values = level + rng.normal(0, 0.002 * abs(blank - dark) / 100, RATE)
            digital = np.rint((values - signal.physical_min) / signal.gain() + lo).astype(np.int64)
            records.append((float(onset + s), [np.clip(digital, lo, hi)]))
    notes = [(float(o), float(d), text) for o, d, text, _ in steps] + [(104.5, None, LONG_NOTE)]
    plain_edf.write(path, [signal], records, 1.0, notes, bdf=bdf)
    return steps


def numpy_absorbances(path, steps):
    """Each step's mean absorbance and that of its mean %T, with readings
    taken as the unrounded means of the dark and blank stretches."""
    r = plain_edf.read(path)
    x = r.signals[0].physical(r.digital[0])
    t = r.times[0]
    stretch = lambda onset, length: (t >= onset - 1e-9) & (t < onset + length - 1e-9)
    r0 = x[stretch(steps[0][0], steps[0][1])].mean()
    r100 = x[stretch(steps[1][0], steps[1][1])].mean()
    means = {}
    for onset, length, label, _ in steps[1:]:
        transmittance = 100 * (x[stretch(onset, length)] - r0) / (r100 - r0)
        valued = transmittance[transmittance > 0]
        means[label] = (float(np.mean(2 - np.log10(valued))), float(2 - np.log10(np.mean(transmittance))))
    return means, r0, r100


def summary_steps(path):
    with open(path) as f:
        summary = json.load(f)
    return {s["label"]: s for s in summary["files"][0]["signals"][0]["steps"]}, summary


def compare(name, steps, expected):
    worst = 0.0
    for label, (mean, of_mean) in expected.items():
        got = steps.get(label)
        if got is None:
            check(False, f"{name}: no step '{label}' in the summary")
            continue
        worst = max(worst, abs(got["mean"] - mean), abs(got["absorbance_of_mean_T"] - of_mean))
    check(worst <= 0.001, f"{name}: a step's absorbance is {worst:.6f} A from numpy's with the unrounded readings")
    print(f"{name}: steps within {worst:.2e} A of numpy's unrounded readings")
    return worst


def check_precision(vxhost, scratch, name, bdf, dark, blank, physical, seed):
    recording = os.path.join(scratch, f"{name}.{'bdf' if bdf else 'edf'}")
    steps = fixture(recording, bdf, dark, blank, physical, np.random.default_rng(seed))
    expected, r0, r100 = numpy_absorbances(recording, steps)
    result = os.path.join(scratch, f"{name}-absorbance.{'bdf' if bdf else 'edf'}")
    summary = os.path.join(scratch, f"{name}.json")
    done = run(vxhost, "compute", recording, "--channel", "Photodiode", "--zero-from", "annotation:Dark",
               "--hundred-from", "annotation:Blank", "--by", "annotations", "--summary", summary, "--overwrite",
               "-o", result)
    check("warning: the" not in done.stderr or "reading over" not in done.stderr,
          f"{name}: a rounding warning for readings that fit their entries: {done.stderr}")
    compare(f"{name}, from the command line", summary_steps(summary)[0], expected)
    check_dialog(vxhost, scratch, name, recording, expected)
    return recording, result, steps, done.stdout


def check_dialog(vxhost, scratch, name, recording, expected):
    # The dialog over the dark and blank stretches (0-10 s): each range's
    # mean through Use Range Mean, absorbance with 3 decimals, OK.
    script = os.path.join(scratch, "ranges.script")
    with open(script, "w") as f:
        f.write("drag 22 0.05 0.45\nitem 6\ndrag 22 0.55 0.95\nitem 10\nchoose 15 2\nstep 17 up\nitem 1\n")
    setup = os.path.join(scratch, f"{name}.setup")
    if os.path.exists(setup):
        os.remove(setup)
    done = run(vxhost, "setup", recording, "--channel", "1", "--select", "0:10", "--script", script,
               "--save-setup", setup)
    readings = re.findall(r"^(?:0|100) %T +(\S+)", done.stdout, re.M)
    check(len(readings) == 2 and all(len(r) >= 8 for r in readings),
          f"{name}: the dialog's readings keep few digits: {readings}")
    summary = os.path.join(scratch, f"{name}-dialog.json")
    out = os.path.join(scratch, f"{name}-dialog.csv")
    run(vxhost, "compute", recording, "--channel", "1", "--setup", setup, "--by", "annotations", "--summary", summary,
        "--overwrite", "-o", out)
    compare(f"{name}, through the dialog", summary_steps(summary)[0], expected)


def check_rounding_warning(vxhost, scratch):
    # Readings near 123456.8 V with a span of 0.05 V: an entry's 10
    # characters hold 3 decimals, a rounding of about 0.02 % of the span.
    path = os.path.join(scratch, "offset.csv")
    rows = [123456.7890123] * 500 + [123456.8390123] * 500
    with open(path, "w") as f:
        f.write("channels,Detector\nunits,V\nrate,100\n" + "".join(f"{v:.7f}\n" for v in rows))
    done = run(vxhost, "compute", path, "--channel", "1", "--zero-from", "0:5", "--hundred-from", "5:10",
               "--overwrite", "-o", os.path.join(scratch, "offset-out.csv"))
    check("warning: the 0 %T reading over 0:5 is written 123456.789 for a mean of 123456.789" in done.stderr and
          "% of the span between the two readings" in done.stderr,
          f"rounding: no warning for a reading its entry rounds: {done.stderr}")


def check_times(vxhost, recording, result, steps, printed):
    """The EDF+D result against the input, by the plain reader."""
    before, after = plain_edf.read(recording), plain_edf.read(result)
    check(after.reserved.startswith("BDF+D" if after.bdf else "EDF+D"), f"{result}: {after.reserved}, not EDF+D")
    labels = [s.label for s in after.signals]
    check(labels == ["Photodiode", "Photodiode A"], f"{result}: signals {labels}")
    check(after.signals[1].unit == "AU", f"{result}: the absorbance's unit is {after.signals[1].unit}")
    check(np.array_equal(before.digital[0], after.digital[0]), f"{result}: the source's samples changed")
    worst = float(np.max(np.abs(before.times[0] - after.times[1]))) if len(before.times[0]) == len(after.times[1]) \
        else float("inf")
    check(worst < 1e-6, f"{result}: computed samples lie up to {worst} s from their recording times")
    at112 = int(np.argmin(np.abs(after.times[1] - 112.0)))
    check(abs(after.times[1][at112] - 112.0) < 1e-9, f"{result}: no sample at 112 s")
    theirs = sorted((o, d, t) for o, d, t in before.annotations)
    carried = sorted((o, d, t) for o, d, t in after.annotations if (o, d, t) in set(theirs))
    check(carried == theirs, f"{result}: annotations {carried[:3]} against the input's {theirs[:3]}")
    notes = [t for _, _, t in after.annotations]
    made = [t for t in notes if t.startswith("0 %T = ")]
    check(len(made) == 1 and made[0].endswith("(the mean over annotation:Dark)") and len(made[0]) > 40,
          f"{result}: the calibration's own record {made}")
    # The summary's steps start where their annotations say.
    for onset, _, label, _ in steps[1:]:
        check(re.search(rf"^ +{onset:.3f} +{onset + (5 if label == 'Blank' else 7):.3f} .*{re.escape(label)}", printed,
                        re.M) is not None, f"{result}: the summary has no step '{label}' at {onset} s")
    return after


def check_info(vxhost, recording, result):
    def blocks(path):
        text = run(vxhost, "info", path).stdout
        return re.findall(r"^ +\d+ +(\d+) +([0-9.]+) +([0-9.]+) +(\d+)$", text, re.M)
    a, b = blocks(recording), blocks(result)
    check(a == b and len(a) == 3, f"vxhost info: the result's blocks {b} against the input's {a}")


def check_filled(vxhost, scratch, recording):
    filled = os.path.join(scratch, "filled.edf")
    run(vxhost, "compute", recording, "--channel", "1", "--zero-from", "annotation:Dark", "--hundred-from",
        "annotation:Blank", "--fill-gaps", "--overwrite", "-o", filled)
    raw = mne.io.read_raw_edf(filled, preload=True, verbose="error")
    plain = plain_edf.read(recording)
    data = raw.get_data()[0] * 1000  # MNE reads mV as volts
    x = plain.signals[0].physical(plain.digital[0])
    at = np.rint(plain.times[0] * RATE).astype(int)
    check(raw.n_times == 128 * RATE, f"--fill-gaps: MNE reads {raw.n_times} samples, not 128 s")
    worst = float(np.max(np.abs(data[at] - x))) if raw.n_times >= at.max() else float("inf")
    check(worst < 1e-6, f"--fill-gaps: MNE's samples lie up to {worst} mV from the recording's at their times")
    gaps = [(round(o, 4), round(d, 4)) for o, d, t in zip(raw.annotations.onset, raw.annotations.duration,
                                                         raw.annotations.description) if t == "BAD_gap"]
    check(gaps == [(10.0, 30.0), (61.0, 39.0)], f"--fill-gaps: gaps {gaps}")
    notes = set(zip(np.round(raw.annotations.onset, 4), raw.annotations.description))
    for note in [(104.5, LONG_NOTE), (107.0, "Sample 20 %T"), (40.0, "Sample 1 %T")]:
        check(note in notes, f"--fill-gaps: MNE does not find {note}: {sorted(n for n in notes if n[0] > 100)}")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    vxhost, scratch = sys.argv[1:]
    os.makedirs(scratch, exist_ok=True)
    recording, result, steps, printed = check_precision(vxhost, scratch, "edf16", False, 12.366, 873.21,
                                                        (-50, 1000), 1)
    check_times(vxhost, recording, result, steps, printed)
    check_info(vxhost, recording, result)
    check_filled(vxhost, scratch, recording)
    # An inverted detector: its signal falls as light rises, and its
    # physical range is written from high to low.
    bdf, bdf_result, bdf_steps, bdf_printed = check_precision(vxhost, scratch, "bdf24", True, 1234.567, 87.654,
                                                              (2000, -500), 2)
    check_times(vxhost, bdf, bdf_result, bdf_steps, bdf_printed)
    check_rounding_warning(vxhost, scratch)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
