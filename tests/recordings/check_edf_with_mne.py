#!/usr/bin/env python3
"""Reads the EDF+ and BDF+ files that `vxhost compute` writes with
MNE-Python, a reader that is not ours:

- the example's result, its gaps filled (MNE joins the gaps of EDF+D),
  against the CSV result of the same computation: header fields, both
  signals' values at their recording times, samples without a value and
  the gaps as MNE's bad spans, the calibration annotations;
- real recordings from the shared data folder (each skipped with a message
  when absent): every signal of the input comes out as MNE reads it in the
  input, at its own rate, BDF at 24 bits, and the input's annotations with
  it;
- a dark recording, half its samples at or below 0 %T: few annotations,
  all bad spans, and a small annotation signal.

usage: check_edf_with_mne.py VXHOST EXAMPLE.edf SHARED_DATA_DIR SCRATCH_DIR
Exits 77 (skipped) when MNE is not installed.
"""
import datetime
import math
import os
import struct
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


def compute(vxhost, recording, out, *extra, channel="1", zero="0.05", hundred="4.8"):
    args = [vxhost, "compute", recording, "--channel", channel, "--zero", zero, "--hundred", hundred, *extra,
            "--overwrite", "-o", out]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        sys.exit(f"vxhost compute {recording} failed ({done.returncode})")
    return done.stdout


def read_csv(path):
    times, sources, outputs = [], [], []
    with open(path) as f:
        for line in f:
            if not line.startswith("#"):
                break
        for line in f:
            time, _, source, output = line.strip().split(",")
            times.append(float(time))
            sources.append(float(source))
            outputs.append(math.nan if output == "NaN" else float(output))
    return np.array(times), np.array(sources), np.array(outputs)


def read(path):
    return mne.io.read_raw_edf(path, preload=True, verbose="error") if path.endswith(".edf") else \
        mne.io.read_raw_bdf(path, preload=True, verbose="error")


def physical_range(path, signal):
    """The physical minimum and maximum of a signal as its header says them."""
    with open(path, "rb") as f:
        head = f.read(256)
        ns = int(head[252:256])
        rest = f.read(256 * ns)
    field = lambda offset, k: float(rest[ns * offset + 8 * k: ns * offset + 8 * k + 8])
    return field(104, signal), field(112, signal)


def physical_dimension(path, signal):
    with open(path, "rb") as f:
        head = f.read(256)
        ns = int(head[252:256])
        rest = f.read(256 * ns)
    return rest[ns * 96 + 8 * signal: ns * 96 + 8 * signal + 8].decode("ascii").strip()


def annotations(raw):
    return list(zip(raw.annotations.onset, raw.annotations.duration, raw.annotations.description))


def check_example(vxhost, example, scratch, mode, label, unit, decimals):
    edf_path = os.path.join(scratch, f"{mode}.edf")
    csv_path = os.path.join(scratch, f"{mode}.csv")
    compute(vxhost, example, edf_path, "--output", mode, "--decimals", str(decimals), "--fill-gaps")
    compute(vxhost, example, csv_path, "--output", mode, "--decimals", str(decimals))
    times, sources, outputs = read_csv(csv_path)
    at = np.rint(times * 100).astype(int)  # each sample's place in the filled file

    raw = read(edf_path)
    check(raw.ch_names == ["Photometer", label], f"{mode}: channel names {raw.ch_names}")
    check(raw.info["sfreq"] == 100.0, f"{mode}: sample rate {raw.info['sfreq']}")
    check(raw.n_times == 13000, f"{mode}: {raw.n_times} samples, not the 130 s of the recording")
    want_start = datetime.datetime(2024, 5, 1, 10, 0, 0, tzinfo=datetime.timezone.utc)
    check(raw.info["meas_date"] == want_start, f"{mode}: start {raw.info['meas_date']}")
    orig_units = getattr(raw, "_orig_units", None)
    check(physical_dimension(edf_path, 1) == unit, f"{mode}: physical dimension {physical_dimension(edf_path, 1)}")
    # MNE takes "A" for amperes; absorbance units it does not know at all.
    if orig_units is not None:
        check(orig_units.get(label) != "A", f"{mode}: MNE reads the computed signal in {orig_units.get(label)}")
    low, high = physical_range(edf_path, 1)
    step = (high - low) / 65535
    check(step <= 0.5 * 10 ** -decimals, f"{mode}: a digital step of {step} is coarser than the decimals shown")

    data = raw.get_data()[:, at]
    has_value = ~np.isnan(outputs)
    rounding = 0.5 * 10 ** -decimals  # the CSV's decimal places
    check(bool(np.all(outputs[has_value] <= high + rounding)) and
          bool(np.all(outputs[has_value] >= low + step / 2 - rounding)),
          f"{mode}: the computed range {low} .. {high} does not hold every value")
    worst = float(np.max(np.abs(data[1][has_value] - outputs[has_value])))
    check(worst <= step / 2 + rounding + 1e-9, f"{mode}: computed values differ from the CSV by up to {worst}")
    check(bool(np.all(np.abs(data[1][~has_value] - low) < 1e-9)),
          f"{mode}: samples without a value are not the digital minimum")
    worst_source = float(np.max(np.abs(data[0] - sources)))
    check(worst_source <= 1.01 * 5.1 / 65535, f"{mode}: source values differ from the CSV by up to {worst_source}")

    notes = annotations(raw)
    texts = [t for _, _, t in notes]
    check(any(t.startswith("0 %T = 0.05 V") for t in texts), f"{mode}: no calibration annotation in {texts[:4]}")
    gaps = [(round(o, 4), round(d, 4)) for o, d, t in notes if t == "BAD_gap"]
    check(gaps == [(30.0 * g + 10, 20.0) for g in range(4)], f"{mode}: gap annotations {gaps}")
    check(not any(t.startswith("Group ") for t in texts), f"{mode}: group annotations in a file of the recording's times")
    # MNE leaves out what its bad spans cover: every sample without a value,
    # and the gaps.
    kept = raw.get_data(reject_by_annotation="NaN")[1]
    check(bool(np.all(np.isnan(kept[at[~has_value]]))), f"{mode}: samples without a value outside MNE's bad spans")
    gap = np.ones(raw.n_times, dtype=bool)
    gap[at] = False
    check(bool(np.all(np.isnan(kept[gap]))), f"{mode}: the gaps' samples outside MNE's bad spans")
    bad = [(o, o + d) for o, d, t in notes if t == "BAD_no_value"]
    check(all(b[0] - a[1] >= 1.0 - 1e-9 for a, b in zip(bad, bad[1:])),
          f"{mode}: 'no value' stretches closer than a record: {bad[:4]}")
    return int((~has_value).sum())


def check_limited(vxhost, example, scratch):
    # %T to 3 decimals: 16 bits hold 32.767 %T in steps of half a unit of
    # the last decimal; what lies above is limited and marked.
    path = os.path.join(scratch, "limited.edf")
    summary = compute(vxhost, example, path, "--output", "transmittance", "--decimals", "3", "--fill-gaps")
    raw = read(path)
    _, high = physical_range(path, 1)
    check(high < 40, f"limited: the range reaches {high} %T in 16 bits at 3 decimals")
    check("BAD_above_range" in summary and "limited" in summary, f"limited: the summary does not say so: {summary}")
    notes = [(o, d) for o, d, t in annotations(raw) if t == "BAD_above_range"]
    data = raw.get_data()[1]
    at_top = np.nonzero(np.abs(data - high) < 1e-9)[0] / 100.0
    check(len(notes) > 0 and all(any(o - 1e-9 <= t < o + d + 1e-9 for o, d in notes) for t in at_top),
          "limited: samples at the top of the range outside the BAD_above_range annotations")


def check_copied(vxhost, data_dir, scratch, name, out_name, channel, zero, hundred):
    source = os.path.join(data_dir, name)
    if not os.path.exists(source):
        print(f"skipped {name}: the shared data folder has no such file ({source})")
        return
    out = os.path.join(scratch, out_name)
    compute(vxhost, source, out, channel=channel, zero=zero, hundred=hundred)
    before, after = read(source), read(out)
    check(after.ch_names[:-1] == before.ch_names, f"{name}: signals {after.ch_names[:-1]} against {before.ch_names}")
    same = before.get_data().shape == after.get_data()[:-1].shape and \
        bool(np.array_equal(before.get_data(), after.get_data()[:-1]))
    check(same, f"{name}: the signals' values differ from the input's as MNE reads both")
    ours = {"Group ", "vxhost: ", "0 %T = ", "100 %T = ", "BAD_"}
    carried = [(round(o, 4), round(d, 4), t) for o, d, t in annotations(after)
               if not any(t.startswith(p) for p in ours)]
    theirs = [(round(o, 4), round(d, 4), t) for o, d, t in annotations(before)]
    check(carried == theirs, f"{name}: annotations {carried[:3]} against the input's {theirs[:3]}")
    return before, after


def write_dark_edf(path, seconds, rate):
    # Plain EDF, one 16-bit signal, 1 s records: a dark detector whose noise
    # crosses 0 %T (0 V) all the time.
    rng = np.random.default_rng(1)
    samples = (rng.normal(0, 400, seconds * rate)).clip(-32768, 32767).astype("<i2")
    fields = ["0", "X X X X", "Startdate X X X X", "01.05.24", "10.00.00", str(256 * 2), "", str(seconds), "1", "1",
              "Detector", "", "V", "-1", "1", "-32768", "32767", "", str(rate), ""]
    widths = [8, 80, 80, 8, 8, 8, 44, 8, 8, 4, 16, 80, 8, 8, 8, 8, 8, 80, 8, 32]
    header = b"".join(f.ljust(w).encode("ascii") for f, w in zip(fields, widths))
    with open(path, "wb") as f:
        f.write(header)
        f.write(samples.tobytes())


def check_dark(vxhost, scratch):
    dark = os.path.join(scratch, "dark.edf")
    write_dark_edf(dark, 600, 1000)
    out = os.path.join(scratch, "dark-absorbance.edf")
    compute(vxhost, dark, out, zero="0", hundred="0.5")
    raw = read(out)
    notes = annotations(raw)
    bad = [n for n in notes if n[2] == "BAD_no_value"]
    check(0 < len(bad) <= 600, f"dark: {len(bad)} 'no value' annotations for 600 records")
    with open(out, "rb") as f:
        head = f.read(256)
        ns = int(head[252:256])
        rest = f.read(256 * ns)
    spr = [int(rest[ns * 216 + 8 * k: ns * 216 + 8 * k + 8]) for k in range(ns)]
    labels = [rest[16 * k: 16 * k + 16].decode().strip() for k in range(ns)]
    annotation_bytes = sum(2 * n for n, l in zip(spr, labels) if l == "EDF Annotations") * 600
    size = os.path.getsize(out)
    check(annotation_bytes < 0.1 * size, f"dark: the annotation signals take {annotation_bytes} of {size} bytes")
    kept = raw.get_data(reject_by_annotation="NaN")[1]
    check(bool(np.isnan(kept).sum() > 0), "dark: MNE finds no bad spans")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    vxhost, example, data_dir, scratch = sys.argv[1:]
    os.makedirs(scratch, exist_ok=True)
    without = check_example(vxhost, example, scratch, "absorbance", "Photometer A", "AU", 3)
    check(without > 0, "the example's dark block has no samples without a value")
    check_example(vxhost, example, scratch, "transmittance", "Photometer %T", "%T", 2)
    check_limited(vxhost, example, scratch)
    check_copied(vxhost, data_dir, scratch, "short_psg.edf", "psg.edf", "1", "-100", "100")
    check_copied(vxhost, data_dir, scratch, "short_psg.bdf", "psg.bdf", "1", "-100", "100")
    check_copied(vxhost, data_dir, scratch, "test_subsecond.edf", "subsecond.edf", "1", "-8000", "8000")
    check_copied(vxhost, data_dir, scratch, "test_uneven_samp.edf", "uneven.edf", "2", "0", "100")
    check_dark(vxhost, scratch)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
