"""The report's text, as Markdown: a line on how the runs were set up, the table of figures, each
beside its reference, and the resident memory above the bare window by mapping."""

import measure

SPREAD_NOTE = 0.05  # a spread wider than this is said next to the figure


def spread(r):
    note = " (spread above 5 %)" if r.spread > SPREAD_NOTE else ""
    return f"±{r.spread * 100:.1f} %{note}"


def ratio_cells(r):
    return f"{r.median:.2f}", spread(r)


def frame_row(size, r):
    """`size` as the benchmark's arguments, "640/480"."""
    return (f"frame {size.replace('/', 'x')}", f"{r.program_median:.0f} us",
            f"vertex arrays {r.reference_median:.0f} us", *ratio_cells(r), "<= 1.05")


def program_side_row(us):
    return ("program side of a frame", f"{us:.0f} us", "-", "-", "-", "-")


def init_scene_row(ms):
    return ("initScene (2 decodes, 6 uploads)", f"{ms:.1f} ms", "-", "-", "-", "-")


def toggle_row(r):
    return ("F1 round trip (Xvfb)", f"{r.program_median:.1f} ms",
            f"bare SDL window + uploads {r.reference_median:.1f} ms", *ratio_cells(r), "<= 1.2")


def decode_row(label, r, goal):
    """`r` as measure.speed_ratio gives it, its sides in microseconds a megabyte."""
    return (label, f"{1e3 / r.reference_median:.2f} GB/s",
            f"memcpy {1e3 / r.program_median:.2f} GB/s", *ratio_cells(r), goal)


def peak_row(demo_kib, bare_kib):
    return ("peak RSS after start-up", f"{demo_kib / 1024:.1f} MiB",
            f"bare SDL GL window {bare_kib / 1024:.1f} MiB", f"{demo_kib / bare_kib:.2f}", "-",
            "<= 1.1 or explained below")


def saver_rows(figures):
    """One row for each size: the saver's CPU seconds of a minute and frame rate at its
    defaults, against the saver paced as before its --delay; the hacks beside it in the
    reference cell."""
    rows = []
    for width, height in sorted({(w, h) for _, w, h in figures}):
        cpu, rate = figures[("vermicor", width, height)]
        before, before_rate = figures[("vermicor --delay 0", width, height)]
        others = "; ".join(f"{name} {c:.1f} s, {r:.1f} /s" for (name, w, h), (c, r)
                           in figures.items() if (w, h) == (width, height)
                           and not name.startswith("vermicor"))
        rows.append((f"screen saver at its defaults, a minute at {width}x{height} (Xvfb, "
                     "llvmpipe on 2 threads): CPU time, frame rate",
                     f"{cpu:.1f} s, {rate:.1f} /s",
                     f"--delay 0 (as before) {before:.1f} s, {before_rate:.1f} /s; {others}",
                     f"{cpu / before:.2f}", "-", "<= 0.5"))
    return rows


def rate_row(figure, r, reference_name, goal):
    """A ratio of frame rates, `r` a measure.RateRatio."""
    return (figure, f"{r.program_rate:.0f} /s", f"{reference_name} {r.reference_rate:.0f} /s",
            f"{r.rate:.2f}", spread(r), goal)


def adapter_row(r):
    """`r` as measure.frame_share gives it."""
    return ("page: the GL 1.1 adapter's CPU time a frame (node, a WebGL that does nothing)",
            f"{r.program_median:.0f} us", f"a 60 Hz frame {measure.FRAME_60HZ_US:.0f} us",
            f"{r.median * 100:.1f} %", spread(r), "-")


def first_frame_row(ms):
    return ("page: navigation to the first frame (localhost; the answer left out)",
            f"{ms:.0f} ms", "-", "-", "-", "<= 1000 ms")


def weight_row(largest, largest_gzipped):
    (name, size), (gz_name, gz) = largest, largest_gzipped
    return ("page: largest file, as served and gzipped",
            f"{name} {size / 1024:.0f} KiB; {gz_name} {gz / 1024:.0f} KiB", "-", "-", "-",
            "<= 800 KB; <= 200 KB")


def site_row(raw, gz, br):
    return ("page: the whole site, as it is / gzipped / brotli",
            f"{raw / 1000:.0f} KB / {gz / 1000:.0f} KB / {br / 1000:.0f} KB", "-", "-", "-",
            "<= 200 KB gzipped")


def lighthouse_row(preset, runs):
    """`runs` as web.lighthouse gives them."""
    lowest, console = measure.scores(runs)
    each = "; ".join(" / ".join(f"{r[0][c]:.2f}" for c in lowest) for r in runs)
    said = f", console: {' | '.join(console)}" if console else ", console clean"
    return (f"page: Lighthouse {preset} (performance / accessibility / best practices / SEO, "
            f"{len(runs)} runs)", each + said, "-", f"{min(lowest.values()):.2f}", "-",
            ">= 0.95 each")


def print_report(setup, rows, demo_maps, bare_maps, own_heap):
    """`setup`: the line on how the runs were set up; `demo_maps` and `bare_maps`: resident KiB
    by group of mappings; `own_heap`: KiB, or None where it was not measured."""
    print(setup + "\n")
    print("| figure | measured | reference | ratio | spread | goal |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")

    print("\nResident memory above the bare window, by mapping, both presenting frames:\n")
    print("| mapping | demo | bare window | above |")
    print("|---|---|---|---|")
    for key, name in (*measure.GROUPS, (measure.OTHER, measure.OTHER)):
        print(f"| {name} | {demo_maps[key] / 1024:.1f} MiB | "
              f"{bare_maps[key] / 1024:.1f} MiB | {(demo_maps[key] - bare_maps[key]) / 1024:.1f} MiB |")
    total_demo, total_bare = sum(demo_maps.values()), sum(bare_maps.values())
    print(f"| all | {total_demo / 1024:.1f} MiB | {total_bare / 1024:.1f} MiB | "
          f"{(total_demo - total_bare) / 1024:.1f} MiB |")
    if own_heap is not None:
        print(f"\nAllocations through the C++ library's operator new (the program's own among them) "
              f"at the heap's peak (heaptrack): {own_heap:.0f} KiB.")
