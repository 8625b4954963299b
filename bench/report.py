"""Runs the benchmarks and prints the table of figures against their references.
Usage: report.py BUILD_DIR [WINDOWS_BUILD_DIR]"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402

BUILD = sys.argv[1]
WINDOWS_BUILD = sys.argv[2] if len(sys.argv) > 2 else None
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wine"))


def run_bench(binary, env=None):
    out = subprocess.run([os.path.join(BUILD, binary), "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True, env=env).stdout
    data = json.loads(out)
    return {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}


def find(results, name):
    return next(b for run, b in results.items() if run == name or run.startswith(name + "/min_time"))


def time_of(results, name, unit="us"):
    b = find(results, name)
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]] / {"ns": 1e-3, "us": 1.0, "ms": 1e3}[unit]
    return b["real_time"] * scale


def peak_rss():
    server = harness.XServer()
    try:
        demo = harness.Demo(server, os.path.join(BUILD, "vermicor"))
        server.key(server.wait_window("Start FullScreen?"), "Escape")
        wid = server.wait_window(harness.CAPTION)
        server.wait_drawing(wid)
        time.sleep(1)
        with open(f"/proc/{demo.proc.pid}/status") as f:
            demo_peak = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
        server.key(wid, "Escape")
        demo.wait(10)
        env = server.env()
        env["LP_NUM_THREADS"] = "2"
        bare = int(subprocess.run([os.path.join(BUILD, "bare_window")], env=env, check=True,
                                  capture_output=True, text=True).stdout)
        return demo_peak, bare
    finally:
        server.stop()


def frame_rates():
    """Frames a second of the frame loop, the Linux build and the Windows build under Wine, in
    turn on one Xvfb (with openbox, which Wine wants), llvmpipe on two threads for both."""
    from wine_run import Prefix
    server = harness.XServer(wm=True)
    prefix = Prefix()
    try:
        rate = lambda cmd, env: float(subprocess.run(cmd, env=dict(env, LP_NUM_THREADS="2"),
                                                     check=True, capture_output=True,
                                                     text=True).stdout.split()[-1])
        linux = rate([os.path.join(BUILD, "vermicor_frame_rate")], server.env())
        windows = rate(["wine", os.path.join(WINDOWS_BUILD, "vermicor_frame_rate.exe")],
                       dict(prefix.env, DISPLAY=server.display))
        return linux, windows
    finally:
        prefix.close()
        server.stop()


def main():
    frame = run_bench("vermicor_bench_frame")
    server = harness.XServer()
    try:
        toggle = run_bench("vermicor_bench_toggle", env=server.env())
    finally:
        server.stop()
    demo_rss, bare_rss = peak_rss()

    rows = []
    for size in ("640/480", "312/213"):
        draw = time_of(frame, f"BM_DrawScene/{size}")
        arrays = time_of(frame, f"BM_VertexArrayFrame/{size}")
        clear = time_of(frame, f"BM_ClearOnlyFrame/{size}")
        rows.append((f"frame {size.replace('/', 'x')}", f"{draw:.0f} us",
                     f"vertex arrays {arrays:.0f} us; clear only {clear:.0f} us",
                     f"{draw / arrays:.2f}", "<= 1.05"))
    program = time_of(frame, "BM_ProgramSide", "ns")
    draw640 = time_of(frame, "BM_DrawScene/640/480", "ns")
    rows.append(("program side of a frame", f"{program / 1000:.0f} us",
                 "share of the 640x480 frame", f"{program / draw640:.2f}", "-"))
    init = time_of(frame, "BM_InitScene", "ms")
    rows.append(("initScene (2 decodes, 6 uploads)", f"{init:.1f} ms", "-", "-", "-"))
    f1 = time_of(toggle, "BM_F1RoundTrip", "ms")
    bare = time_of(toggle, "BM_BareSdlWindow", "ms")
    rows.append(("F1 round trip (Xvfb)", f"{f1:.1f} ms", f"bare SDL window + uploads {bare:.1f} ms",
                 f"{f1 / bare:.2f}", "<= 1.2"))
    copy = find(frame, "BM_Memcpy")["bytes_per_second"]
    for name, label, goal in (("BM_DecodeBmp24", "decode BMP 24-bit 4096^2", ">= 0.5"),
                              ("BM_DecodeTgaRaw", "decode TGA raw 4096^2", ">= 0.5"),
                              ("BM_DecodeTgaRle", "decode TGA RLE 4096^2", "-"),
                              ("BM_DecodeRaw", "decode RAW 4096^2", "-")):
        speed = find(frame, name)["bytes_per_second"]
        rows.append((label, f"{speed / 1e9:.2f} GB/s", f"memcpy {copy / 1e9:.2f} GB/s",
                     f"{speed / copy:.2f}", goal))
    rows.append(("peak RSS after start-up", f"{demo_rss / 1024:.1f} MiB",
                 f"bare SDL GL window {bare_rss / 1024:.1f} MiB",
                 f"{demo_rss / bare_rss:.2f}", "-"))

    if WINDOWS_BUILD:
        linux, windows = frame_rates()
        rows.append(("frame rate 312x213, Windows build under Wine (Xvfb)", f"{windows:.0f} /s",
                     f"Linux build {linux:.0f} /s", f"{windows / linux:.2f}", ">= 0.9"))

    print("| figure | measured | reference | ratio | goal |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


main()
