#!/usr/bin/env python3
"""Reads the EDF+ that `vxhost compute` writes with MNE-Python, a reader that
is not ours, and checks it against the CSV result of the same computation:
header fields, both signals' values, samples without a value, annotations.

usage: check_edf_with_mne.py VXHOST EXAMPLE.edf SCRATCH_DIR
Exits 77 (skipped) when MNE is not installed.
"""
import datetime
import math
import os
import subprocess
import sys

try:
    import mne
    import numpy as np
except ImportError as e:
    print(f"skipped: MNE-Python is not installed ({e}); scripts/setup.sh installs python3-mne")
    sys.exit(77)

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def compute(vxhost, example, out, *extra):
    args = [vxhost, "compute", example, "--channel", "1", "--zero", "0.05", "--hundred", "4.8", *extra, "--overwrite", "-o", out]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        sys.exit(f"vxhost compute failed ({done.returncode})")


def read_csv(path):
    sources, outputs = [], []
    with open(path) as f:
        header = f.readline().strip()
        for line in f:
            _, _, source, output = line.strip().split(",")
            sources.append(float(source))
            outputs.append(math.nan if output == "NaN" else float(output))
    return header, np.array(sources), np.array(outputs)


def stretches(values):
    runs, start = [], None
    for i, v in enumerate(values):
        if math.isnan(v) and start is None:
            start = i
        if not math.isnan(v) and start is not None:
            runs.append((start, i - start))
            start = None
    if start is not None:
        runs.append((start, len(values) - start))
    return runs


def check_mode(vxhost, example, scratch, mode, label, unit, low, high, groups_at):
    edf_path = os.path.join(scratch, f"{mode}.edf")
    csv_path = os.path.join(scratch, f"{mode}.csv")
    compute(vxhost, example, edf_path, "--output", mode)
    compute(vxhost, example, csv_path, "--output", mode)
    _, sources, outputs = read_csv(csv_path)

    raw = mne.io.read_raw_edf(edf_path, preload=True, verbose="error")
    check(raw.ch_names == ["Photometer", label], f"{mode}: channel names {raw.ch_names}")
    check(raw.info["sfreq"] == 100.0, f"{mode}: sample rate {raw.info['sfreq']}")
    check(raw.n_times == len(outputs), f"{mode}: {raw.n_times} samples, CSV has {len(outputs)}")
    want_start = datetime.datetime(2024, 5, 1, 10, 0, 0, tzinfo=datetime.timezone.utc)
    check(raw.info["meas_date"] == want_start, f"{mode}: start {raw.info['meas_date']}")
    # MNE keeps the physical dimensions it knows ("%T" it reports as "n/a";
    # EDFlib's reader in the C++ tests checks the field itself).
    orig_units = getattr(raw, "_orig_units", None)
    if orig_units is not None:
        check(orig_units.get("Photometer") == "V" and orig_units.get(label) in (unit, "n/a"),
              f"{mode}: physical dimensions {orig_units}")
        if unit == "A":
            check(orig_units.get(label) == "A", f"{mode}: physical dimension {orig_units.get(label)}")
    physical_max = list(raw._raw_extras[0]["physical_max"])
    check(physical_max == [5.0, high], f"{mode}: physical maxima {physical_max}")

    data = raw.get_data()
    step = (high - low) / 65535
    has_value = ~np.isnan(outputs)
    expected = np.clip(outputs[has_value], low, high)
    worst = float(np.max(np.abs(data[1][has_value] - expected)))
    rounding = 0.5e-3  # the CSV's three decimal places
    check(worst <= 1.01 * step + rounding, f"{mode}: computed values differ from the CSV by up to {worst}")
    check(bool(np.all(np.abs(data[1][~has_value] - low) < 1e-9)),
          f"{mode}: samples without a value are not the digital minimum")
    worst_source = float(np.max(np.abs(data[0] - sources)))
    check(worst_source <= 1.01 * 5.1 / 65535, f"{mode}: source values differ from the CSV by up to {worst_source}")

    notes = list(zip(raw.annotations.onset, raw.annotations.duration, raw.annotations.description))
    group_notes = [(o, d) for o, d, t in notes if t.startswith("Group ")]
    group_texts = [t for _, _, t in notes if t.startswith("Group ")]
    check([round(o, 4) for o, _ in group_notes] == [10.0 * g for g in range(len(groups_at))],
          f"{mode}: group annotations at {group_notes}")
    check(group_texts == [f"Group {g + 1} recorded at +{t} s" for g, t in enumerate(groups_at)],
          f"{mode}: group annotation texts {group_texts}")
    no_value = [(round(o * 100), round(d * 100)) for o, d, t in notes if t == "No value"]
    check(no_value == stretches(outputs), f"{mode}: 'No value' annotations do not match the NaN stretches")
    check(len(notes) == len(group_notes) + len(no_value), f"{mode}: unexpected annotations {notes[:5]}")
    return int((~has_value).sum())


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    vxhost, example, scratch = sys.argv[1:]
    os.makedirs(scratch, exist_ok=True)
    groups_at = [0, 30, 60, 90, 120]
    without = check_mode(vxhost, example, scratch, "absorbance", "Absorbance", "A", -0.2, 3.0, groups_at)
    check(without > 0, "the example's dark block has no samples without a value")
    check_mode(vxhost, example, scratch, "transmittance", "Transmittance", "%T", -20.0, 120.0, groups_at)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
