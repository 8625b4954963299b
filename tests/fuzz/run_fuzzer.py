"""Runs one fuzz target for a bounded time, seeded with a small file of every format variant
(and, for BMP, the BMP Suite when it is there) and the format's dictionary, and fails on any
finding. Prints one line: executions, rate, coverage, corpus and findings.
Usage: run_fuzzer.py FUZZER KIND SECONDS CORPUS_DIR [BMPSUITE_DIR] [--workers N]
With N workers the target runs in libFuzzer's fork mode, N processes sharing one corpus."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from harness import bmp, tga  # noqa: E402


def bmp_seeds():
    grey = lambda n: b"".join(bytes([i * 255 // max(n - 1, 1)] * 3 + [0]) for i in range(n))
    rgb24 = bytes(range(36))  # 4 x 3, rows of 12 bytes
    return {
        "bits1": bmp(8, 2, 1, bytes([0xA5, 0, 0, 0, 0x5A, 0, 0, 0]), palette=grey(2)),
        "bits2": bmp(4, 2, 2, bytes([0x1B, 0, 0, 0, 0xE4, 0, 0, 0]), palette=grey(4)),
        "bits4": bmp(4, 2, 4, bytes([0x01, 0x23, 0, 0, 0x45, 0x67, 0, 0]), palette=grey(16),
                     colours=16),
        "bits8": bmp(3, 2, 8, bytes([0, 1, 2, 0, 3, 4, 5, 0]), palette=grey(6), colours=6),
        "bits16": bmp(2, 2, 16, bytes([0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0xFF, 0x7F])),
        "bits16fields": bmp(2, 1, 16, bytes([0x1F, 0, 0xE0, 0x07]), compression=3,
                            masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        "bits24": bmp(4, 3, 24, rgb24),
        "bits24odd": bmp(3, 2, 24, bytes(range(24))),
        "bits24topdown": bmp(4, -3, 24, rgb24),
        "bits32": bmp(2, 2, 32, bytes(range(16))),
        "bits32fields": bmp(2, 1, 32, bytes(range(8)), compression=3,
                            masks=struct.pack("<III", 0xFF, 0xFF00, 0xFF0000)),
        "bits32alpha": bmp(2, 1, 32, bytes(range(8)), compression=6,
                           masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "v4": bmp(2, 1, 32, bytes(range(8)), compression=3, header=108,
                  masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        "v5": bmp(2, 2, 24, bytes(range(16)), header=124),
        "os2core": bmp(2, 2, 8, bytes([0, 1, 0, 0, 1, 0, 0, 0]), header=12,
                       palette=bytes([0, 0, 0, 255, 255, 255])),
        "os2v2": bmp(2, 1, 24, bytes(range(8)), header=64),
        "rle8": bmp(4, 2, 8, bytes([2, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1]),
                    compression=1, palette=grey(5), colours=5),
        "rle4": bmp(5, 2, 4, bytes([5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1]), compression=2,
                    palette=grey(16), colours=16),
    }


def tga_seeds():
    seeds = {}
    for depth in (24, 32):
        pixels = bytes(range(6 * depth // 8))
        bpp = depth // 8
        run = bytes([0x80]) + pixels[:bpp] + bytes([0x84]) + pixels[bpp:2 * bpp]
        for descriptor in (0x00, 0x10, 0x20, 0x30):
            flags = descriptor | (8 if depth == 32 else 0)
            seeds[f"raw{depth}_{descriptor:02x}"] = tga(2, depth, flags, pixels)
            seeds[f"rle{depth}_{descriptor:02x}"] = tga(10, depth, flags, run)
    seeds["idAndColourMap"] = tga(2, 24, 0, bytes(18), b"ID", bytes(6), map_type=1)
    seeds["colourMapped"] = tga(1, 8, 0, bytes(6), colour_map=bytes(6), map_type=1)
    seeds["depth16"] = tga(2, 16, 0, bytes(12))
    return seeds


def raw_seeds():
    # The target reads the width and height from the first four bytes.
    return {f"raw{w}x{h}": struct.pack("<hh", w, h) + bytes(range(max(w * h * 4, 0) % 251))
            for w, h in ((3, 2), (1, 1), (0, 0), (16, 4), (-1, 2))}


SEEDS = {"bmp": bmp_seeds, "tga": tga_seeds, "raw": raw_seeds}


def main():
    args = sys.argv[1:]
    workers = 1
    if "--workers" in args:
        i = args.index("--workers")
        workers = int(args[i + 1])
        del args[i:i + 2]
    fuzzer, kind, seconds, corpus = args[:4]
    fuzzer, corpus = os.path.abspath(fuzzer), os.path.abspath(corpus)
    suite = os.path.abspath(args[4]) if len(args) > 4 else None
    os.makedirs(corpus, exist_ok=True)
    for name, seed in SEEDS[kind]().items():
        with open(os.path.join(corpus, f"seed-{name}"), "wb") as f:
            f.write(seed)
    extra = []
    if kind == "bmp" and suite and os.path.isdir(suite):
        extra = [os.path.join(suite, d) for d in ("g", "q", "b", "x")]
    artifacts = tempfile.mkdtemp(prefix="fuzz-artifacts-")
    options = [f"-max_total_time={seconds}", "-max_len=4096", "-rss_limit_mb=2048",
               "-timeout=10", "-print_final_stats=1", f"-artifact_prefix={artifacts}/"]
    dictionary = os.path.join(HERE, f"{kind}.dict")
    if os.path.exists(dictionary):
        options.append(f"-dict={dictionary}")
    if workers > 1:
        options.append(f"-fork={workers}")
    # Fork mode leaves its workers' files in the working folder.
    result = subprocess.run([fuzzer, corpus, *extra, *options], capture_output=True, text=True,
                            cwd=artifacts)
    log = result.stderr
    executed = re.findall(r"stat::number_of_executed_units: (\d+)", log)
    progress = re.findall(r"^#(\d+):?\s.*?cov: (\d+) ft: (\d+) corp: (\d+)", log, re.M)
    total = int(executed[-1]) if executed and workers == 1 else (
        int(progress[-1][0]) if progress else 0)
    cov, ft, corp = progress[-1][1:] if progress else ("?", "?", "?")
    findings = [f for f in os.listdir(artifacts) if f.startswith(("crash-", "leak-", "timeout-",
                                                                  "oom-", "slow-unit-"))]
    rate = total / float(seconds)
    print(f"{os.path.basename(fuzzer)}: {total:,} executions in {seconds} s ({rate:,.0f}/s, "
          f"{rate / workers:,.0f}/s per worker, {workers} worker{'s' * (workers > 1)}), "
          f"cov {cov}, ft {ft}, corpus {corp}, findings {len(findings)}")
    if result.returncode != 0 or findings:
        print(log[-6000:])
        print("findings:", findings, "in", artifacts)
        sys.exit(1)
    shutil.rmtree(artifacts)


main()
