"""The figures, from what the runs gave: ratios taken pair by pair with their median and spread,
Google Benchmark's repetitions, resident memory by mapping, the program's own allocations at the
heap's peak. Nothing here runs a program or reads a file."""

import collections
import re
import statistics


class Ratio:
    """Pair ratios of a program's figure to its reference's (times: lower is better), the i-th
    of `program` paired with the i-th of `reference`: each pair was measured one side right
    after the other. The ratio is the median of the pair ratios, which need not be the quotient
    of the two medians; the spread is half their interquartile range, relative to that median."""

    def __init__(self, program, reference):
        self.program, self.reference = program, reference
        self.ratios = [p / r for p, r in zip(program, reference, strict=True)]
        self.median = statistics.median(self.ratios)
        q = statistics.quantiles(self.ratios, n=4)
        self.spread = (q[2] - q[0]) / 2 / self.median

    @property
    def program_median(self):
        return statistics.median(self.program)

    @property
    def reference_median(self):
        return statistics.median(self.reference)


def time_ratio(runs, name, unit):
    """The pairs of a benchmark that times both sides itself, from its counters program_<unit>
    and reference_<unit>."""
    return Ratio(runs[f"{name}:program_{unit}"], runs[f"{name}:reference_{unit}"])


def speed_ratio(runs, name):
    """A decoder's speed against memcpy's, from the microseconds a megabyte of each side: the
    ratio is memcpy's time over the decoder's (higher is better), its program side memcpy's."""
    return Ratio(runs[f"{name}:reference_us"], runs[f"{name}:program_us"])


class RateRatio(Ratio):
    """Two frame loops' rates in frames a second, slice by slice. Higher is better, so the pairs
    are taken of the time per frame, the spread with them; `rate` is the rates' ratio, and
    `program_rate` and `reference_rate` each side's median rate."""

    def __init__(self, program_rates, reference_rates):
        super().__init__([1 / p for p in program_rates], [1 / r for r in reference_rates])
        self.rate = 1 / self.median
        self.program_rate = statistics.median(program_rates)
        self.reference_rate = statistics.median(reference_rates)


FRAME_60HZ_US = 1e6 / 60


def frame_share(us):
    """Microseconds a frame, one figure a repetition, as a share of a 60 Hz frame: the median
    share with its spread, `program_median` the median time."""
    return Ratio(us, [FRAME_60HZ_US] * len(us))


def repetitions(report):
    """{"name:counter": [the counter in each repetition]} from Google Benchmark's JSON report of
    the benchmarks that time both sides themselves (counters program_us and reference_us, or
    program_ms and reference_ms), in the order the repetitions ran. The aggregate rows (mean,
    median, stddev, cv) carry the counters too, and are left out."""
    runs = collections.defaultdict(list)
    for b in report["benchmarks"]:
        if b.get("run_type") == "iteration":
            for counter in ("program_us", "reference_us", "program_ms", "reference_ms"):
                if counter in b:
                    runs[f"{b['run_name']}:{counter}"].append(b[counter])
    return runs


def median_time(report, unit):
    """The median repetition's real time in `unit` (ns, us or ms), from a JSON report of one
    benchmark's aggregates."""
    b = next(b for b in report["benchmarks"] if b.get("aggregate_name") == "median")
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return b["real_time"] * scale[b["time_unit"]] / scale[unit]


# ---- memory

# The groups of mappings resident memory is counted in: a part of the mapping's name, its label.
GROUPS = (("libLLVM", "LLVM's code (llvmpipe's shader compiler)"),
          ("swrast_dri", "Mesa's driver code"),
          ("[heap]", "heap (the driver's state, textures and shader variants; the program's own)"),
          ("[anon]", "anonymous memory (JIT code, thread arenas)"))
OTHER = "other code and data"


def rss_by_mapping(smaps):
    """Resident KiB by group of mappings, from the text of /proc/<pid>/smaps."""
    groups = collections.Counter()
    name = None
    for line in smaps.splitlines():
        m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
        if m:
            name = m.group(1).strip() or "[anon]"
            continue
        if line.startswith("Rss:"):
            key = next((g for g, _ in GROUPS if g in name), OTHER)
            groups[key] += int(line.split()[1])
    return groups


def peak_kib(status):
    """The peak resident memory (VmHWM) in KiB, from the text of /proc/<pid>/status."""
    return next(int(line.split()[1]) for line in status.splitlines()
                if line.startswith("VmHWM:"))


def own_heap_kib(peaks):
    """An upper bound of the program's own allocations at the heap's peak (KiB), from
    heaptrack_print's peak consumers: those whose allocating frame is in the program's code or
    the C++ library's operator new (which the driver's LLVM also calls)."""
    own = 0.0
    peaks = peaks.split("PEAK MEMORY CONSUMERS")[-1]
    for amount, unit, where in re.findall(
            r"^([\d.]+)([KMG]?)B? peak memory consumed over \d+ calls from\n(?:.*\n)*?\s+in (\S+)",
            peaks, re.M):
        if where.endswith("/vermicor") or "libstdc++" in where:
            own += float(amount) * {"": 1 / 1024, "K": 1, "M": 1024, "G": 1024 * 1024}[unit]
    return own


def largest(sizes):
    """Of (name, bytes, gzipped bytes, ...) a file: the largest file as it is and the largest
    gzipped, as (name, bytes) each."""
    name, size = max(sizes, key=lambda s: s[1])[:2]
    gz_name, _, gz = max(sizes, key=lambda s: s[2])[:3]
    return (name, size), (gz_name, gz)


def totals(sizes):
    """Of (name, bytes, gzipped bytes, brotli bytes) a file: the three sums."""
    return tuple(sum(s[i] for s in sizes) for i in (1, 2, 3))


def scores(runs):
    """Of Lighthouse's runs (scores by category, console lines): each category's lowest score,
    and every console line of any run."""
    lowest = {c: min(r[0][c] for r in runs) for c in runs[0][0]}
    return lowest, sorted({line for r in runs for line in r[1]})
