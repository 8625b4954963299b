"""Runs one fuzz target for a bounded time, seeded with small fixtures (and, for BMP, the BMP
Suite when it is there), and fails on any finding. Prints the run's executions and coverage.
Usage: run_fuzzer.py FUZZER KIND SECONDS CORPUS_DIR [BMPSUITE_DIR]
A longer run: run_fuzzer.py build/sanitize/fuzz_bmp bmp 3600 fuzz-corpus/bmp ../shared/testdata/bmpsuite"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile


def seeds(kind):
    """Small valid files written here: a few pixels each."""
    if kind == "bmp":
        pixels = bytes(range(24))
        info = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        head = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
        pal = bytes([0, 0, 0, 0, 255, 255, 255, 0])
        info8 = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 8, 1, 10, 0, 0, 2, 0)
        rle = bytes([2, 1, 0, 3, 0, 1, 0, 0, 0, 2, 1, 1, 0, 1, 0, 1])
        head8 = b"BM" + struct.pack("<IHHI", 62 + len(rle), 0, 0, 62)
        return [head + info + pixels, head8 + info8 + pal + rle]
    if kind == "tga":
        raw = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20]) + bytes(range(18))
        rle = bytes([4, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x18]) + b"IDID" + \
            bytes([0x81, 1, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10, 11, 12])
        return [raw, rle]
    return [struct.pack("<hh", 3, 2) + bytes(range(24))]


def main():
    fuzzer, kind, seconds, corpus = sys.argv[1:5]
    suite = sys.argv[5] if len(sys.argv) > 5 else None
    os.makedirs(corpus, exist_ok=True)
    for i, seed in enumerate(seeds(kind)):
        with open(os.path.join(corpus, f"seed{i}"), "wb") as f:
            f.write(seed)
    extra = []
    if kind == "bmp" and suite and os.path.isdir(suite):
        extra = [os.path.join(suite, d) for d in ("g", "q", "b", "x")]
    artifacts = tempfile.mkdtemp(prefix="fuzz-artifacts-")
    args = [fuzzer, corpus, *extra, f"-max_total_time={seconds}", "-max_len=65536",
            "-rss_limit_mb=2048", "-timeout=10", "-print_final_stats=1",
            f"-artifact_prefix={artifacts}/"]
    result = subprocess.run(args, capture_output=True, text=True)
    stats = [l for l in result.stderr.splitlines() if l.startswith(("stat::", "#", "Done"))]
    print("\n".join(stats[-12:]))
    findings = os.listdir(artifacts)
    if result.returncode != 0 or findings:
        print(result.stderr[-6000:])
        print("findings:", findings, "in", artifacts)
        sys.exit(1)
    shutil.rmtree(artifacts)


main()
