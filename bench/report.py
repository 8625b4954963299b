"""Runs the benchmarks and prints the table of figures against their references, each ratio as
the median of interleaved pairs with its spread, and the breakdown of the memory above the bare
window. Usage: report.py BUILD_DIR [WINDOWS_BUILD_DIR [WEB_BUILD_DIR]]

How a ratio is measured: the program's figure and its reference's are taken as pairs, one
right after the other, PAIRS times or more. Inside one benchmark each iteration times both sides
in turn, pinned to the same CPUs with llvmpipe on the same number of threads and the X server on
a CPU of its own. The frame-loop figures (the Windows build under Wine and the page, each against
the Linux build) run both programs at once and alternate them in slices of a quarter of a
second, each side first in every other pair. The ratio reported is the median of the pair ratios; the spread
is half their interquartile range, relative to that median."""

import collections
import contextlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
import harness  # noqa: E402

BUILD = sys.argv[1]
WINDOWS_BUILD = sys.argv[2] if len(sys.argv) > 2 else None
WEB_BUILD = sys.argv[3] if len(sys.argv) > 3 else None
PAIRS = 11
TOGGLE_PAIRS = 21  # a window's whole life is the noisiest of the in-process figures
LLVMPIPE_THREADS = "2"
SPREAD_NOTE = 0.05  # a spread wider than this is said next to the figure

# The frame-loop pairs: two programs running at once, alternated in slices.
SLICE_MS = 250
# The Windows build under Wine against the Linux build. Each CPU of this virtual machine runs at
# one of two speeds, about 1.5 apart, and changes between them every few seconds, each CPU on its
# own. Spread over three CPUs, with llvmpipe's threads and the X server on others, the Linux
# build's rate moved by 6 % from one slice to the next. So both programs, their X servers and
# Wine's processes run on one CPU, llvmpipe draws on the calling thread, and the two sides of a
# pair, a quarter of a second apart, run at the same speed: ±1 to 2 %.
WINE_PAIRS = 30
WINE_THREADS = "0"
# The page against the Linux build, as the in-process benchmarks run. The page's processes need
# several CPUs (on one it drew 160 frames a second against 400 on three), and its rate moves by
# 6 to 10 % from one slice to the next by itself, on one CPU or three, the order of the sides
# making no difference: Chromium's GPU process falls behind the page by a varying amount.
# Even with 100 pairs, back-to-back runs' medians came 1 to 6 % apart, and the Linux build
# paired against itself on these CPUs spreads by ±5 %.
WEB_PAIRS = 100


def cpu_sets():
    """The CPUs the benchmarks run on (three, or what there is) and one for the X server."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 2:
        return str(cpus[0]), str(cpus[0])
    bench = cpus[1:4]
    return ",".join(map(str, bench)), str(cpus[0])


BENCH_CPUS, SERVER_CPUS = cpu_sets()
WINE_CPU = BENCH_CPUS.split(",")[0]


def pinned(command, cpus=BENCH_CPUS):
    return ["taskset", "-c", cpus, *command]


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


def pinned_server(cpus=SERVER_CPUS, **options):
    server = harness.XServer(**options)
    subprocess.run(["taskset", "-pc", cpus, str(server.proc.pid)], check=True,
                   capture_output=True)
    return server


class FrameLoop:
    """A frame-loop program (bench/frame_rate.cpp) run in slices, on `cpus` with llvmpipe on
    `threads` threads."""

    def __init__(self, command, env, cpus, threads):
        self.proc = subprocess.Popen(pinned(command, cpus), env=dict(env, LP_NUM_THREADS=threads),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            self.proc.kill()
            raise RuntimeError(f"{command[-1]} did not start")

    def rate(self, ms):
        """Frames a second over one slice of `ms` milliseconds."""
        self.proc.stdin.write(f"{ms}\n")
        self.proc.stdin.flush()
        _, frames, _, us = self.proc.stdout.readline().split()
        return int(frames) / (int(us) / 1e6)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(30)


def linux_frame_loop(server, cpus, threads):
    return FrameLoop([os.path.join(BUILD, "vermicor_frame_rate")], server.env(), cpus, threads)


def slice_pairs(program, reference, pairs):
    """Frames a second of two frame loops in alternating slices, each side first in every other
    pair; returns the ratio of the program's to the reference's, and both sides' rates."""
    rates = {program: [], reference: []}
    for i in range(pairs):
        for side in ((program, reference) if i % 2 else (reference, program)):
            rates[side].append(side.rate(SLICE_MS))
    # Frames a second: higher is better, so the ratio is taken of the time per frame.
    ratio = Ratio([1 / p for p in rates[program]], [1 / r for r in rates[reference]])
    return ratio, rates[program], rates[reference]


def rate_row(figure, ratio, program, reference, reference_name, goal):
    """A table row for a ratio of frame rates, which is the reference's time per frame over the
    program's."""
    return (figure, f"{statistics.median(program):.0f} /s",
            f"{reference_name} {statistics.median(reference):.0f} /s",
            f"{1 / ratio.median:.2f}", ratio.text()[1], goal)


def web_rows():
    """The page's frame rate against the Linux build's, its first frame and its weight."""
    import web
    site = os.path.join(WEB_BUILD, "site")
    with contextlib.ExitStack() as stack:
        server = pinned_server()
        stack.callback(server.stop)
        linux = linux_frame_loop(server, BENCH_CPUS, LLVMPIPE_THREADS)
        stack.callback(linux.close)
        page = web.UnthrottledPage(site, pinned([]))
        stack.callback(page.close)
        r, page_rates, linux_rates = slice_pairs(page, linux, WEB_PAIRS)
    rows = [rate_row("frame rate 312x213, the page unthrottled (headless Chromium)", r,
                     page_rates, linux_rates, "Linux build", ">= 0.5")]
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


def wine_row():
    """The frame loop of the Windows build under Wine against the Linux build's, each on an
    Xvfb of its own (with openbox, which Wine wants), so that neither window covers the other."""
    from harness import Prefix
    with contextlib.ExitStack() as stack:
        servers = []
        for _ in range(2):
            servers.append(pinned_server(WINE_CPU, wm=True))
            stack.callback(servers[-1].stop)
        prefix = Prefix()
        stack.callback(prefix.close)
        linux = linux_frame_loop(servers[0], WINE_CPU, WINE_THREADS)
        stack.callback(linux.close)
        windows = FrameLoop(["wine", os.path.join(WINDOWS_BUILD, "vermicor_frame_rate.exe")],
                            dict(prefix.env, DISPLAY=servers[1].display), WINE_CPU, WINE_THREADS)
        stack.callback(windows.close)
        r, windows_rates, linux_rates = slice_pairs(windows, linux, WINE_PAIRS)
    return rate_row("frame rate 312x213, Windows build under Wine (Xvfb)", r, windows_rates,
                    linux_rates, "Linux build", ">= 0.9")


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
        rows.append(wine_row())

    if WEB_BUILD:
        rows.extend(web_rows())

    print(f"Pairs: {PAIRS} ({TOGGLE_PAIRS} for the F1 round trip); benchmarks on CPUs "
          f"{BENCH_CPUS}, the X server on {SERVER_CPUS}, llvmpipe threads: {LLVMPIPE_THREADS}. "
          f"Frame loops in slices of {SLICE_MS} ms: Wine's {WINE_PAIRS} pairs all on CPU "
          f"{WINE_CPU}, llvmpipe threads: {WINE_THREADS}; the page's {WEB_PAIRS} pairs as the "
          f"benchmarks.\n")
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
