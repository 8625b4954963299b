"""Runs the benchmarks and the programs measured beside them, through the test harness: the
in-process benchmarks pinned to their CPUs, the X servers, the frame loops taking turns in
slices, the demo and the bare window for their memory. Each function hands back what it read
(Google Benchmark's JSON, frame rates in slice order, the text of /proc files, heaptrack's
report), for measure.py to make figures of."""

import contextlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import tests_harness
import web

PAIRS = 11
TOGGLE_PAIRS = 21  # a window's whole life is the noisiest of the in-process figures
LLVMPIPE_THREADS = "2"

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
# The adapter's time under node: one thread, on the first benchmark CPU as Wine's figures.
ADAPTER_CPU = WINE_CPU


def pinned(command, cpus=BENCH_CPUS):
    return ["taskset", "-c", cpus, *command]


def bench_env(base=None):
    return dict(base or os.environ, LP_NUM_THREADS=LLVMPIPE_THREADS)


def benchmark(binary, *options, env=None):
    """Google Benchmark's JSON report of `binary` run with `options`, pinned to the benchmark
    CPUs with llvmpipe on its threads."""
    done = subprocess.run(pinned([binary, "--benchmark_format=json", *options]),
                          capture_output=True, text=True, env=bench_env(env))
    if done.returncode != 0:
        raise RuntimeError(f"{binary} failed (status {done.returncode})" + "".join(
            f"\n{line}" for line in done.stderr.splitlines() if line.startswith("vermicor:")))
    return json.loads(done.stdout)


def interleaved(binary, filter_regex, min_time, env=None, pairs=PAIRS):
    """The benchmarks matching `filter_regex`, `pairs` times each in random interleaved order,
    in one process."""
    return benchmark(binary, f"--benchmark_filter={filter_regex}",
                     f"--benchmark_repetitions={pairs}",
                     "--benchmark_enable_random_interleaving=true",
                     f"--benchmark_min_time={min_time}", env=env)


def aggregates(binary, name, env=None):
    """The aggregates (mean, median, ...) of three repetitions of the benchmark `name`."""
    return benchmark(binary, f"--benchmark_filter=^{name}$", "--benchmark_repetitions=3",
                     "--benchmark_report_aggregates_only=true", env=env)


def pinned_server(cpus=SERVER_CPUS, **options):
    server = tests_harness.XServer(**options)
    subprocess.run(["taskset", "-pc", cpus, str(server.proc.pid)], check=True,
                   capture_output=True)
    return server


def toggle_pairs(build):
    """The F1 round trip's pairs, under an Xvfb of their own."""
    server = pinned_server()
    try:
        return interleaved(os.path.join(build, "vermicor_bench_toggle"), "^BM_TogglePair$", 0.5,
                           env=server.env(), pairs=TOGGLE_PAIRS)
    finally:
        server.stop()


# ---- frame loops


class FrameLoop:
    """A frame-loop program (bench/frame_rate.cpp) run in slices, on `cpus` with llvmpipe on
    `threads` threads. It is refused when it reports an error before it is ready, such as images
    it could not read: its frames would be drawn without them."""

    def __init__(self, command, env, cpus, threads):
        self.errors = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen(pinned(command, cpus), env=dict(env, LP_NUM_THREADS=threads),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.errors, text=True)
        ready = self.proc.stdout.readline().strip() == "ready"
        self.errors.seek(0)
        reported = [line for line in self.errors.read().splitlines()
                    if line.startswith("vermicor:")]
        if not ready or reported:
            self.proc.kill()
            self.proc.wait()
            self.errors.close()
            raise RuntimeError(f"{command[-1]} did not start" + "".join(
                f"\n{line}" for line in reported))

    def rate(self, ms):
        """Frames a second over one slice of `ms` milliseconds."""
        self.proc.stdin.write(f"{ms}\n")
        self.proc.stdin.flush()
        _, frames, _, us = self.proc.stdout.readline().split()
        return int(frames) / (int(us) / 1e6)

    def close(self):
        """Ends the program and passes on what it wrote to stderr."""
        self.proc.stdin.close()
        self.proc.wait(30)
        self.errors.seek(0)
        sys.stderr.write(self.errors.read())
        self.errors.close()


def linux_frame_loop(build, server, cpus, threads):
    return FrameLoop([os.path.join(build, "vermicor_frame_rate")], server.env(), cpus, threads)


def slices(program, reference, pairs):
    """Frames a second of two frame loops in alternating slices, each side first in every other
    pair: the program's rates and the reference's, in pair order."""
    rates = {program: [], reference: []}
    for i in range(pairs):
        for side in ((program, reference) if i % 2 else (reference, program)):
            rates[side].append(side.rate(SLICE_MS))
    return rates[program], rates[reference]


def wine_slices(build, windows_build):
    """The frame loop of the Windows build under Wine against the Linux build's, each on an
    Xvfb of its own (with openbox, which Wine wants), so that neither window covers the other."""
    with contextlib.ExitStack() as stack:
        servers = []
        for _ in range(2):
            servers.append(pinned_server(WINE_CPU, wm=True))
            stack.callback(servers[-1].stop)
        prefix = tests_harness.Prefix()
        stack.callback(prefix.close)
        linux = linux_frame_loop(build, servers[0], WINE_CPU, WINE_THREADS)
        stack.callback(linux.close)
        windows = FrameLoop(["wine", os.path.join(windows_build, "vermicor_frame_rate.exe")],
                            dict(prefix.env, DISPLAY=servers[1].display), WINE_CPU, WINE_THREADS)
        stack.callback(windows.close)
        return slices(windows, linux, WINE_PAIRS)


def page_slices(build, site):
    """The page's frame loop unthrottled in headless Chromium against the Linux build's."""
    with contextlib.ExitStack() as stack:
        server = pinned_server()
        stack.callback(server.stop)
        linux = linux_frame_loop(build, server, BENCH_CPUS, LLVMPIPE_THREADS)
        stack.callback(linux.close)
        page = web.UnthrottledPage(site, pinned([]))
        stack.callback(page.close)
        return slices(page, linux, WEB_PAIRS)


def yardstick_slices(site, yardstick_site):
    """The page's frame loop against the WebGL 2 yardstick's, each in a headless Chromium of its
    own on the same CPUs, one waiting while the other runs."""
    with contextlib.ExitStack() as stack:
        yardstick = web.YardstickPage(yardstick_site, pinned([]))
        stack.callback(yardstick.close)
        page = web.UnthrottledPage(site, pinned([]))
        stack.callback(page.close)
        return slices(page, yardstick, WEB_PAIRS)


def adapter_times(web_build):
    """The GL 1.1 adapter's microseconds of CPU a frame (bench/page/adapter_time.cpp) under
    node, one figure for each of its repetitions, on one of the benchmark CPUs."""
    out = subprocess.run(pinned(["node", "--no-experimental-fetch", "vermicor_adapter_time.js"],
                                ADAPTER_CPU), cwd=web_build, check=True, capture_output=True,
                         text=True).stdout
    return [float(line.split()[1]) for line in out.splitlines() if line.startswith("frame_us ")]


# ---- the screen saver's CPU

SAVER_SECONDS = 60  # a minute of each, after its first frames
SAVER_SIZES = ((1280, 800), (1920, 1080))
# The hacks of Debian's xscreensaver-data-extra measured beside the saver, at their defaults,
# and the saver as it was before its --delay (paced to 60 frames a second only).
HACKS = "/usr/libexec/xscreensaver"
SAVERS = (("vermicor", None, []), ("vermicor --delay 0", None, ["--delay", "0"]),
          ("gears", "gears", []), ("cubestack", "cubestack", []))


def cpu_seconds(pid):
    """User and system CPU time of a process, all its threads (llvmpipe's) included."""
    fields = proc_file(pid, "stat").rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def saver_minutes(build):
    """{(saver, width, height): (CPU seconds of a minute, frames a second)}: each of SAVERS
    with --root on an Xvfb of that size, one after the other, llvmpipe on its two threads, the
    saver on the benchmark CPUs and the server on its own; frames counted by the swap_count
    shim."""
    shim = os.path.join(build, "bench", "libswap_count.so")
    figures = {}
    for width, height in SAVER_SIZES:
        for name, hack, args in SAVERS:
            program = os.path.join(HACKS, hack) if hack else os.path.join(build, "vermicor")
            server = pinned_server(width=width, height=height)
            counter = tempfile.NamedTemporaryFile(prefix="vermicor-swaps-")
            counter.write(bytes(8))
            counter.flush()
            try:
                demo = tests_harness.Demo(
                    server, program, prefix=pinned([]), args=["--root", *args],
                    env=bench_env({"LD_PRELOAD": shim, "VERMICOR_SWAP_COUNT": counter.name}))
                server.wait_drawing(None)
                frames = lambda: int.from_bytes(open(counter.name, "rb").read(8), "little")
                start, first = cpu_seconds(demo.proc.pid), frames()
                time.sleep(SAVER_SECONDS)
                spent, drawn = cpu_seconds(demo.proc.pid) - start, frames() - first
                figures[(name, width, height)] = (spent * 60 / SAVER_SECONDS,
                                                  drawn / SAVER_SECONDS)
                demo.proc.terminate()
                demo.wait(10)
                demo.stop()
            finally:
                server.stop()
                counter.close()
    return figures


# ---- memory


def proc_file(pid, name):
    with open(f"/proc/{pid}/{name}") as f:
        return f.read()


def memory(build):
    """The demo after start-up and a bare SDL GL window, both presenting frames: the bare
    window's peak RSS in KiB (as it prints it), the demo's /proc status, both processes' smaps
    at the same moment, and heaptrack's report of a second run of the demo (None where
    heaptrack is not installed)."""
    server = pinned_server()
    try:
        demo = tests_harness.Demo(server, os.path.join(build, "vermicor"))
        server.key(server.wait_window("Start FullScreen?"), "Escape")
        wid = server.wait_window(tests_harness.CAPTION)
        server.wait_drawing(wid)
        bare = subprocess.Popen([os.path.join(build, "bare_window"), "3"], env=bench_env(
            server.env()), stdout=subprocess.PIPE, text=True)
        bare_peak = int(bare.stdout.readline())
        demo_status = proc_file(demo.proc.pid, "status")
        demo_maps, bare_maps = proc_file(demo.proc.pid, "smaps"), proc_file(bare.pid, "smaps")
        bare.wait(10)
        server.key(wid, "Escape")
        demo.wait(10)
        demo.stop()
        return bare_peak, demo_status, demo_maps, bare_maps, heaptrack(build, server)
    finally:
        server.stop()


def heaptrack(build, server):
    """heaptrack_print's report of the demo's peak memory consumers, from start-up to Escape,
    or None where heaptrack is not installed."""
    if shutil.which("heaptrack") is None or shutil.which("heaptrack_print") is None:
        return None
    out = os.path.join(build, "heaptrack-vermicor")
    for f in os.listdir(build):
        if f.startswith("heaptrack-vermicor"):
            os.unlink(os.path.join(build, f))
    demo = tests_harness.Demo(server, os.path.join(build, "vermicor"), prefix=("heaptrack", "-o", out))
    try:
        server.key(server.wait_window("Start FullScreen?", 30), "Escape")
        wid = server.wait_window(tests_harness.CAPTION, 30)
        server.wait_drawing(wid, 30)
        server.hold(wid, "Escape", lambda: demo.proc.poll() is not None, 30)
        demo.wait(30)
    finally:
        demo.stop()
    data = next(os.path.join(build, f) for f in os.listdir(build)
                if f.startswith("heaptrack-vermicor"))
    text = subprocess.run(["heaptrack_print", "-f", data, "--print-peaks", "1", "-n", "1000",
                           "--print-allocators", "0", "--print-temporary", "0",
                           "--print-leaks", "0"],
                          capture_output=True, text=True).stdout
    os.unlink(data)
    return text
