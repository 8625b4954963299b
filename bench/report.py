"""Runs the benchmarks and prints the table of figures against their references, each ratio as
the median of interleaved pairs with its spread, and the breakdown of the memory above the bare
window. Usage: report.py BUILD_DIR [WINDOWS_BUILD_DIR [WEB_BUILD_DIR]]

How a ratio is measured: the program's figure and its reference's are taken as pairs, one
right after the other, PAIRS times or more. Inside one benchmark each iteration times both sides
in turn, pinned to the same CPUs with llvmpipe on the same number of threads and the X server on
a CPU of its own. The frame-loop figures (the Windows build under Wine and the page, each against
the Linux build, and the page against its WebGL 2 yardstick) run both programs at once and
alternate them in slices of a quarter of a second, each side first in every other pair. The
ratio reported is the median of the pair ratios; the spread is half their interquartile range,
relative to that median. The adapter's time a frame stands alone: its repetitions' median, its
spread as theirs, and its share of a 60 Hz frame.

run.py runs the programs and hands back what they gave, measure.py makes the figures of it and
table.py prints them; this file says which figures the table holds."""

import os
import statistics
import sys

import measure
import run
import table
import web

DECODERS = ((0, "decode BMP 24-bit 4096^2", ">= 0.5"),  # BM_DecodePair's argument, label, goal
            (1, "decode TGA raw 4096^2", ">= 0.5"),
            (2, "decode TGA RLE 4096^2", "-"),
            (3, "decode RAW 4096^2", "-"))


def setup():
    return (f"Pairs: {run.PAIRS} ({run.TOGGLE_PAIRS} for the F1 round trip); benchmarks on CPUs "
            f"{run.BENCH_CPUS}, the X server on {run.SERVER_CPUS}, llvmpipe threads: "
            f"{run.LLVMPIPE_THREADS}. Frame loops in slices of {run.SLICE_MS} ms: Wine's "
            f"{run.WINE_PAIRS} pairs all on CPU {run.WINE_CPU}, llvmpipe threads: "
            f"{run.WINE_THREADS}; the page's {run.WEB_PAIRS} pairs, against the yardstick and against "
            f"the Linux build, as the benchmarks; the adapter's time under node on CPU "
            f"{run.ADAPTER_CPU}.")


def main(build, windows_build=None, web_build=None):
    rows = []
    bench_frame = os.path.join(build, "vermicor_bench_frame")
    frames = measure.repetitions(run.interleaved(bench_frame, "^BM_FramePair/", 0.3))
    for size in ("640/480", "312/213"):
        rows.append(table.frame_row(size, measure.time_ratio(frames, f"BM_FramePair/{size}", "us")))
    rows.append(table.program_side_row(
        measure.median_time(run.aggregates(bench_frame, "BM_ProgramSide"), "us")))
    rows.append(table.init_scene_row(
        measure.median_time(run.aggregates(bench_frame, "BM_InitScene"), "ms")))

    toggle = measure.repetitions(run.toggle_pairs(build))
    rows.append(table.toggle_row(measure.time_ratio(toggle, "BM_TogglePair", "ms")))

    decoders = measure.repetitions(run.interleaved(bench_frame, "^BM_DecodePair/", 0.3))
    for index, label, goal in DECODERS:
        rows.append(table.decode_row(label, measure.speed_ratio(decoders, f"BM_DecodePair/{index}"),
                                     goal))

    rows.extend(table.saver_rows(run.saver_minutes(build)))

    bare_peak, demo_status, demo_smaps, bare_smaps, heaptrack = run.memory(build)
    rows.append(table.peak_row(measure.peak_kib(demo_status), bare_peak))

    if windows_build:
        rows.append(table.rate_row("frame rate 312x213, Windows build under Wine (Xvfb)",
                                   measure.RateRatio(*run.wine_slices(build, windows_build)),
                                   "Linux build", ">= 0.9"))

    if web_build:
        site = os.path.join(web_build, "site")
        yardstick = run.yardstick_slices(site, os.path.join(web_build, "site-yardstick"))
        rows.append(table.rate_row("frame rate 312x213: page / WebGL 2 yardstick (headless "
                                   "Chromium, both unthrottled)", measure.RateRatio(*yardstick),
                                   "WebGL 2 yardstick", ">= 0.95"))
        rows.append(table.rate_row("frame rate 312x213: page / Linux build (information)",
                                   measure.RateRatio(*run.page_slices(build, site)),
                                   "Linux build", "-"))
        rows.append(table.adapter_row(measure.frame_share(run.adapter_times(web_build))))
        rows.append(table.first_frame_row(statistics.median(web.first_frames(site))))
        sizes = web.weight(site)
        rows.append(table.weight_row(*measure.largest(sizes)))
        rows.append(table.site_row(*measure.totals(sizes)))
        for preset in ("desktop", "mobile"):
            rows.append(table.lighthouse_row(preset, web.lighthouse(site, preset)))

    table.print_report(setup(), rows, measure.rss_by_mapping(demo_smaps),
                       measure.rss_by_mapping(bare_smaps),
                       None if heaptrack is None else measure.own_heap_kib(heaptrack))


if __name__ == "__main__":
    if not 2 <= len(sys.argv) <= 4:
        sys.exit("vermicor: report.py: usage: report.py BUILD_DIR [WINDOWS_BUILD_DIR [WEB_BUILD_DIR]]")
    main(*sys.argv[1:])
