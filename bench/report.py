"""Runs the benchmarks and prints the table of figures against their references, each ratio as
the median of interleaved pairs with its spread, and the breakdown of the memory above the bare
window. Usage: report.py BUILD_DIR [WINDOWS_BUILD_DIR [WEB_BUILD_DIR]]

How a ratio is measured: the program's figure and its reference's are taken as pairs, one
right after the other (each benchmark iteration times both sides in turn; the two frame-loop
programs run as alternating processes), PAIRS times or more for the two noisiest figures, both
pinned to the same CPUs with llvmpipe on the same number of threads, and the X server on a CPU
of its own. The ratio reported is the median of the pair ratios; the spread is half their
interquartile range, relative to that median."""

import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))
import harness  # noqa: E402

BUILD = sys.argv[1]
WINDOWS_BUILD = sys.argv[2] if len(sys.argv) > 2 else None
WEB_BUILD = sys.argv[3] if len(sys.argv) > 3 else None
PAIRS = 11
# The two noisiest figures (a window's whole life, the frame loop through Wine) get more pairs.
TOGGLE_PAIRS = 21
FRAME_RATE_PAIRS = 15
WEB_PAIRS = 7
LLVMPIPE_THREADS = "2"
SPREAD_NOTE = 0.05  # a spread wider than this is said next to the figure


def cpu_sets():
    """The CPUs the benchmarks run on (three, or what there is) and one for the X server."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 2:
        return str(cpus[0]), str(cpus[0])
    bench = cpus[1:4]
    return ",".join(map(str, bench)), str(cpus[0])


BENCH_CPUS, SERVER_CPUS = cpu_sets()


def pinned(command):
    return ["taskset", "-c", BENCH_CPUS, *command]


def bench_env(base=None):
    return dict(base or os.environ, LP_NUM_THREADS=LLVMPIPE_THREADS)


class Ratio:
    """Pair ratios of a program's figure to its reference's (times: lower is better)."""

    def __init__(self, program, reference):
        self.program, self.reference = program, reference
        self.ratios = [p / r for p, r in zip(program, reference)]
        self.median = statistics.median(self.ratios)
        q = statistics.quantiles(self.ratios, n=4)
        self.spread = (q[2] - q[0]) / 2 / self.median

    def text(self):
        note = " (spread above 5 %)" if self.spread > SPREAD_NOTE else ""
        return f"{self.median:.2f}", f"±{self.spread * 100:.1f} %{note}"


def repetitions(binary, filter_regex, min_time, env=None, pairs=PAIRS):
    """{benchmark name: [time of each repetition]} from one process that runs the benchmarks
    matching `filter_regex` `pairs` times each in random interleaved order."""
    out = subprocess.run(pinned([os.path.join(BUILD, binary), "--benchmark_format=json",
                                 f"--benchmark_filter={filter_regex}",
                                 f"--benchmark_repetitions={pairs}",
                                 "--benchmark_enable_random_interleaving=true",
                                 f"--benchmark_min_time={min_time}"]),
                         check=True, capture_output=True, text=True, env=bench_env(env)).stdout
    runs = collections.defaultdict(list)
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            name = b["run_name"].split("/min_time")[0]
            value = b.get("bytes_per_second")
            # Speeds become times per byte, so that every ratio reads "lower is better".
            runs[name].append(1 / value if value else b["real_time"])
            for counter in ("program_us", "reference_us", "program_ms", "reference_ms"):
                if counter in b:
                    runs[f"{name}:{counter}"].append(b[counter])
    return runs


def unit_time(binary, name, unit, env=None):
    out = subprocess.run(pinned([os.path.join(BUILD, binary), "--benchmark_format=json",
                                 f"--benchmark_filter=^{name}$", "--benchmark_repetitions=3",
                                 "--benchmark_report_aggregates_only=true"]),
                         check=True, capture_output=True, text=True, env=bench_env(env)).stdout
    b = next(b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median")
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return b["real_time"] * scale[b["time_unit"]] / scale[unit]


def pinned_server(**options):
    server = harness.XServer(**options)
    subprocess.run(["taskset", "-pc", SERVER_CPUS, str(server.proc.pid)], check=True,
                   capture_output=True)
    return server


def linux_frame_rate(server):
    """Frames a second of the Linux build's frame loop, one two-second run."""
    env = bench_env(dict(server.env(), VERMICOR_FRAME_SECONDS="2"))
    out = subprocess.run(pinned([os.path.join(BUILD, "vermicor_frame_rate")]), env=env,
                         check=True, capture_output=True, text=True).stdout
    return float(out.split()[-1])


def web_rows():
    """The page's frame rate against the Linux build's, its first frame and its weight."""
    import web
    site = os.path.join(WEB_BUILD, "site")
    server = pinned_server()
    try:
        page, linux = web.frame_rate_pairs(site, lambda: linux_frame_rate(server), pinned([]),
                                           WEB_PAIRS)
    finally:
        server.stop()
    r = Ratio([1 / p for p in page], [1 / x for x in linux])
    rows = [("frame rate 312x213, the page unthrottled (headless Chromium)",
             f"{statistics.median(page):.0f} /s", f"Linux build {statistics.median(linux):.0f} /s",
             f"{1 / r.median:.2f}", f"±{r.spread * 100:.1f} %"
             + (" (spread above 5 %)" if r.spread > SPREAD_NOTE else ""), ">= 0.5")]
    ms = web.first_frame_ms(site)
    rows.append(("page: navigation to the first frame (localhost; the answer left out)",
                 f"{ms:.0f} ms", "-", "-", "-", "<= 1000 ms"))
    sizes = web.weight(site)
    name, size, _ = max(sizes, key=lambda s: s[1])
    gz_name, _, gz = max(sizes, key=lambda s: s[2])
    rows.append(("page: largest file, as served and gzipped",
                 f"{name} {size / 1024:.0f} KiB; {gz_name} {gz / 1024:.0f} KiB", "-", "-", "-",
                 "<= 800 KB; <= 200 KB"))
    return rows


def frame_rate_pairs():
    """Frames a second of the frame loop, the Linux build and the Windows build under Wine, in
    alternating runs on one Xvfb (with openbox, which Wine wants)."""
    from wine_run import Prefix
    server = pinned_server(wm=True)
    prefix = Prefix()
    try:
        def rate(command, env):
            env = bench_env(dict(env, VERMICOR_FRAME_SECONDS="2"))
            out = subprocess.run(pinned(command), env=env, check=True, capture_output=True,
                                 text=True).stdout
            return float(out.split()[-1])

        linux_cmd = [os.path.join(BUILD, "vermicor_frame_rate")]
        windows_cmd = ["wine", os.path.join(WINDOWS_BUILD, "vermicor_frame_rate.exe")]
        windows_env = dict(prefix.env, DISPLAY=server.display)
        rate(windows_cmd, windows_env)  # Wine's first start in a prefix is slower
        linux, windows = [], []
        for _ in range(FRAME_RATE_PAIRS):
            linux.append(rate(linux_cmd, server.env()))
            windows.append(rate(windows_cmd, windows_env))
        # Frames a second: higher is better, so the ratio is taken of the time per frame.
        return Ratio([1 / w for w in windows], [1 / x for x in linux]), linux, windows
    finally:
        prefix.close()
        server.stop()


# ---- memory

GROUPS = (("libLLVM", "LLVM's code (llvmpipe's shader compiler)"),
          ("swrast_dri", "Mesa's driver code"),
          ("[heap]", "heap (the driver's state, textures and shader variants; the program's own)"),
          ("[anon]", "anonymous memory (JIT code, thread arenas)"))


def rss_by_mapping(pid):
    groups = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
            if m:
                name = m.group(1).strip() or "[anon]"
                continue
            if line.startswith("Rss:"):
                key = next((g for g, _ in GROUPS if g in name), "other code and data")
                groups[key] += int(line.split()[1])
    return groups


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))


def memory():
    """Peak RSS of the demo and of a bare SDL GL window after start-up, and both processes'
    resident memory by mapping at the same moment, while both present frames."""
    server = pinned_server()
    try:
        demo = harness.Demo(server, os.path.join(BUILD, "vermicor"))
        server.key(server.wait_window("Start FullScreen?"), "Escape")
        wid = server.wait_window(harness.CAPTION)
        server.wait_drawing(wid)
        bare = subprocess.Popen([os.path.join(BUILD, "bare_window"), "3"], env=bench_env(
            server.env()), stdout=subprocess.PIPE, text=True)
        bare_peak = int(bare.stdout.readline())
        demo_peak = peak_kib(demo.proc.pid)
        demo_maps, bare_maps = rss_by_mapping(demo.proc.pid), rss_by_mapping(bare.pid)
        bare.wait(10)
        server.key(wid, "Escape")
        demo.wait(10)
        demo.stop()
        return demo_peak, bare_peak, demo_maps, bare_maps, program_heap(server)
    finally:
        server.stop()


def program_heap(server):
    """An upper bound of the program's own allocations at the heap's peak, by heaptrack (KiB),
    where it is installed: those whose allocating frame is in the program's code or the C++
    library's operator new (which the driver's LLVM also calls)."""
    if shutil.which("heaptrack") is None or shutil.which("heaptrack_print") is None:
        return None
    out = os.path.join(BUILD, "heaptrack-vermicor")
    for f in os.listdir(BUILD):
        if f.startswith("heaptrack-vermicor"):
            os.unlink(os.path.join(BUILD, f))
    demo = harness.Demo(server, os.path.join(BUILD, "vermicor"), prefix=("heaptrack", "-o", out))
    try:
        server.key(server.wait_window("Start FullScreen?", 30), "Escape")
        wid = server.wait_window(harness.CAPTION, 30)
        server.wait_drawing(wid, 30)
        server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 30)
        demo.wait(30)
    finally:
        demo.stop()
    data = next(os.path.join(BUILD, f) for f in os.listdir(BUILD)
                if f.startswith("heaptrack-vermicor"))
    text = subprocess.run(["heaptrack_print", "-f", data, "--print-peaks", "1", "-n", "1000",
                           "--print-allocators", "0", "--print-temporary", "0",
                           "--print-leaks", "0"],
                          capture_output=True, text=True).stdout
    own = 0.0
    peaks = text.split("PEAK MEMORY CONSUMERS")[-1]
    for amount, unit, where in re.findall(
            r"^([\d.]+)([KMG]?)B? peak memory consumed over \d+ calls from\n(?:.*\n)*?\s+in (\S+)",
            peaks, re.M):
        if where.endswith("/vermicor") or "libstdc++" in where:
            own += float(amount) * {"": 1 / 1024, "K": 1, "M": 1024, "G": 1024 * 1024}[unit]
    os.unlink(data)
    return own


def main():
    rows = []
    frames = repetitions("vermicor_bench_frame", "^BM_FramePair/", 0.3)
    for size in ("640/480", "312/213"):
        r = Ratio(frames[f"BM_FramePair/{size}:program_us"],
                  frames[f"BM_FramePair/{size}:reference_us"])
        rows.append((f"frame {size.replace('/', 'x')}", f"{statistics.median(r.program):.0f} us",
                     f"vertex arrays {statistics.median(r.reference):.0f} us", *r.text(),
                     "<= 1.05"))
    program = unit_time("vermicor_bench_frame", "BM_ProgramSide", "us")
    rows.append(("program side of a frame", f"{program:.0f} us", "-", "-", "-", "-"))
    init = unit_time("vermicor_bench_frame", "BM_InitScene", "ms")
    rows.append(("initScene (2 decodes, 6 uploads)", f"{init:.1f} ms", "-", "-", "-", "-"))

    server = pinned_server()
    try:
        toggle = repetitions("vermicor_bench_toggle", "^BM_TogglePair$", 0.5, env=server.env(),
                             pairs=TOGGLE_PAIRS)
    finally:
        server.stop()
    r = Ratio(toggle["BM_TogglePair:program_ms"], toggle["BM_TogglePair:reference_ms"])
    rows.append(("F1 round trip (Xvfb)", f"{statistics.median(r.program):.1f} ms",
                 f"bare SDL window + uploads {statistics.median(r.reference):.1f} ms", *r.text(),
                 "<= 1.2"))

    decoders = repetitions("vermicor_bench_frame", "^BM_DecodePair/", 0.3)
    for index, label, goal in ((0, "decode BMP 24-bit 4096^2", ">= 0.5"),
                               (1, "decode TGA raw 4096^2", ">= 0.5"),
                               (2, "decode TGA RLE 4096^2", "-"),
                               (3, "decode RAW 4096^2", "-")):
        # Microseconds a megabyte: the speed ratio is memcpy's time over the decoder's.
        decode = decoders[f"BM_DecodePair/{index}:program_us"]
        copy = decoders[f"BM_DecodePair/{index}:reference_us"]
        r = Ratio(copy, decode)
        rows.append((label, f"{1e3 / statistics.median(decode):.2f} GB/s",
                     f"memcpy {1e3 / statistics.median(copy):.2f} GB/s", *r.text(),
                     goal))

    demo_peak, bare_peak, demo_maps, bare_maps, own_heap = memory()
    rows.append(("peak RSS after start-up", f"{demo_peak / 1024:.1f} MiB",
                 f"bare SDL GL window {bare_peak / 1024:.1f} MiB",
                 f"{demo_peak / bare_peak:.2f}", "-", "<= 1.1 or explained below"))

    if WINDOWS_BUILD:
        r, linux, windows = frame_rate_pairs()
        # The ratio of frame rates is the reference's time per frame over the program's.
        rows.append(("frame rate 312x213, Windows build under Wine (Xvfb)",
                     f"{statistics.median(windows):.0f} /s",
                     f"Linux build {statistics.median(linux):.0f} /s",
                     f"{1 / r.median:.2f}", f"±{r.spread * 100:.1f} %"
                     + (" (spread above 5 %)" if r.spread > SPREAD_NOTE else ""), ">= 0.9"))

    if WEB_BUILD:
        rows.extend(web_rows())

    print(f"Pairs: {PAIRS} ({TOGGLE_PAIRS} for the F1 round trip, {FRAME_RATE_PAIRS} for the "
          f"Wine frame rate, {WEB_PAIRS} for the page's); benchmarks on CPUs {BENCH_CPUS}, "
          f"the X server on {SERVER_CPUS}; llvmpipe threads: {LLVMPIPE_THREADS}.\n")
    print("| figure | measured | reference | ratio | spread | goal |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")

    print("\nResident memory above the bare window, by mapping, both presenting frames:\n")
    print("| mapping | demo | bare window | above |")
    print("|---|---|---|---|")
    keys = [g for g, _ in GROUPS] + ["other code and data"]
    names = dict(GROUPS)
    for key in keys:
        print(f"| {names.get(key, key)} | {demo_maps[key] / 1024:.1f} MiB | "
              f"{bare_maps[key] / 1024:.1f} MiB | {(demo_maps[key] - bare_maps[key]) / 1024:.1f} MiB |")
    total_demo, total_bare = sum(demo_maps.values()), sum(bare_maps.values())
    print(f"| all | {total_demo / 1024:.1f} MiB | {total_bare / 1024:.1f} MiB | "
          f"{(total_demo - total_bare) / 1024:.1f} MiB |")
    if own_heap is not None:
        print(f"\nAllocations through the C++ library's operator new (the program's own among them) "
              f"at the heap's peak (heaptrack): {own_heap:.0f} KiB.")


if __name__ == "__main__":
    main()
