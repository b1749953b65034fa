"""A small plain EDF+/BDF+ reader and writer of the tests' own, independent
of vxhost's code: it reads every record's time from its time-keeping
annotation, so that an EDF+D file's samples land at their own times, and
every annotation whole, as the standard writes them.
"""
import numpy as np


class Signal:
    def __init__(self, label, unit, physical_min, physical_max, digital_min, digital_max, samples_per_record):
        self.label, self.unit = label, unit
        self.physical_min, self.physical_max = physical_min, physical_max
        self.digital_min, self.digital_max = digital_min, digital_max
        self.samples_per_record = samples_per_record

    def gain(self):
        return (self.physical_max - self.physical_min) / (self.digital_max - self.digital_min)

    def physical(self, digital):
        return self.physical_min + (np.asarray(digital, dtype=float) - self.digital_min) * self.gain()


class Recording:
    """What read() finds: the header, each data signal's samples and their
    times, and the annotations as (onset, duration or None, text)."""

    def __init__(self):
        self.bdf = False
        self.reserved = ""
        self.record_seconds = 0.0
        self.signals = []
        self.digital = []       # per data signal: every sample's digital value
        self.times = []         # per data signal: every sample's time after the header's start
        self.record_onsets = []
        self.annotations = []


def _field(text, at, width):
    return text[at:at + width].decode("latin-1").strip()


def _tals(data):
    """The annotation lists of one annotation signal's bytes."""
    lists = []
    for tal in data.split(b"\x00"):
        if not tal:
            continue
        parts = tal.split(b"\x14")
        stamp = parts[0].split(b"\x15")
        onset = float(stamp[0])
        duration = float(stamp[1]) if len(stamp) > 1 and stamp[1] else None
        texts = [p.decode("utf-8") for p in parts[1:] if p]
        lists.append((onset, duration, texts))
    return lists


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    r = Recording()
    r.bdf = raw[0] == 0xFF
    r.reserved = _field(raw, 192, 44)
    records = int(_field(raw, 236, 8))
    r.record_seconds = float(_field(raw, 244, 8))
    ns = int(_field(raw, 252, 4))
    head = raw[256:256 + 256 * ns]
    col = lambda before, width, k: _field(head, ns * before + width * k, width)
    all_signals = []
    for k in range(ns):
        all_signals.append(Signal(col(0, 16, k), col(96, 8, k), float(col(104, 8, k)), float(col(112, 8, k)),
                                  int(col(120, 8, k)), int(col(128, 8, k)), int(col(216, 8, k))))
    size = 3 if r.bdf else 2
    record_bytes = sum(s.samples_per_record for s in all_signals) * size
    annotation_label = "BDF Annotations" if r.bdf else "EDF Annotations"
    data_index = [k for k, s in enumerate(all_signals) if s.label != annotation_label]
    r.signals = [all_signals[k] for k in data_index]
    digital = {k: [] for k in data_index}
    times = {k: [] for k in data_index}
    at = 256 * (ns + 1)
    for rec in range(records):
        block = raw[at + rec * record_bytes: at + (rec + 1) * record_bytes]
        offset = 0
        onset = None
        pieces = {}
        for k, s in enumerate(all_signals):
            n = s.samples_per_record * size
            piece = block[offset:offset + n]
            offset += n
            if s.label == annotation_label:
                lists = _tals(piece)
                if onset is None:
                    onset = lists[0][0]  # the time-keeping list
                    r.annotations += [(o, d, t) for o, d, texts in lists[1:] for t in texts]
                    r.annotations += [(lists[0][0], lists[0][1], t) for t in lists[0][2]]
                else:
                    r.annotations += [(o, d, t) for o, d, texts in lists for t in texts]
            else:
                pieces[k] = piece
        r.record_onsets.append(onset)
        for k, piece in pieces.items():
            s = all_signals[k]
            if r.bdf:
                b = np.frombuffer(piece, dtype=np.uint8).reshape(-1, 3).astype(np.int32)
                v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
                v = np.where(v >= 1 << 23, v - (1 << 24), v)
            else:
                v = np.frombuffer(piece, dtype="<i2").astype(np.int32)
            digital[k].append(v)
            times[k].append(onset + np.arange(s.samples_per_record) * r.record_seconds / s.samples_per_record)
    r.digital = [np.concatenate(digital[k]) for k in data_index]
    r.times = [np.concatenate(times[k]) for k in data_index]
    return r


def onset_text(seconds):
    text = f"{seconds:+.7f}".rstrip("0").rstrip(".")
    return "+0" if text in ("-0", "+") else text


def write(path, signals, records, record_seconds, annotations, bdf=False, start=("01.05.24", "10.00.00"),
          annotation_bytes=None):
    """An EDF+D (BDF+D) file: `records` is a list of (onset, [digital values
    per data signal]); `annotations` a list of (onset, duration or None,
    text), each written into the record its onset falls in."""
    size = 3 if bdf else 2
    lists = [[] for _ in records]
    for onset, duration, text in annotations:
        rec = max(i for i, (o, _) in enumerate(records) if o <= onset) if onset >= records[0][0] else 0
        stamp = onset_text(onset) + ("\x15" + f"{duration:g}" if duration is not None else "")
        lists[rec].append((stamp + "\x14" + text + "\x14\x00").encode("utf-8"))
    tals = [(onset_text(o) + "\x14\x14\x00").encode("ascii") + b"".join(lists[i]) for i, (o, _) in enumerate(records)]
    if annotation_bytes is None:
        annotation_bytes = max(len(t) for t in tals) + 8
    annotation_bytes += (-annotation_bytes) % size
    label = "BDF Annotations" if bdf else "EDF Annotations"
    lo, hi = (-8388608, 8388607) if bdf else (-32768, 32767)
    everything = signals + [Signal(label, "", -1, 1, lo, hi, annotation_bytes // size)]
    ns = len(everything)
    fixed = ["\xffBIOSEMI" if bdf else "0", "X X X X", "Startdate 01-MAY-2024 X X X", start[0], start[1],
             str(256 * (ns + 1)), ("BDF+D" if bdf else "EDF+D"), str(len(records)), f"{record_seconds:g}", str(ns)]
    widths = [8, 80, 80, 8, 8, 8, 44, 8, 8, 4]
    header = b"".join(f.encode("latin-1").ljust(w, b" ") for f, w in zip(fixed, widths))
    columns = [(16, lambda s: s.label), (80, lambda s: ""), (8, lambda s: s.unit), (8, lambda s: f"{s.physical_min:g}"),
               (8, lambda s: f"{s.physical_max:g}"), (8, lambda s: str(s.digital_min)),
               (8, lambda s: str(s.digital_max)), (80, lambda s: ""), (8, lambda s: str(s.samples_per_record)),
               (32, lambda s: "")]
    for width, value in columns:
        header += b"".join(value(s).encode("ascii").ljust(width, b" ") for s in everything)
    with open(path, "wb") as f:
        f.write(header)
        for i, (_, values) in enumerate(records):
            for s, v in zip(signals, values):
                v = np.asarray(v, dtype=np.int32)
                if bdf:
                    u = (v & 0xFFFFFF).astype(np.uint32)
                    f.write(np.stack([u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF], axis=1).astype(np.uint8).tobytes())
                else:
                    f.write(v.astype("<i2").tobytes())
            f.write(tals[i].ljust(annotation_bytes, b"\x00"))
