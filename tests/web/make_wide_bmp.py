"""Writes a 24-bit BMP one pixel wider than Chromium's largest texture side (8193 x 1).

Usage: make_wide_bmp.py PATH"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import bmp  # noqa: E402

WIDTH, HEIGHT = 8193, 1
row = bytes([0x40, 0x80, 0xC0]) * WIDTH
row += b"\0" * (-len(row) % 4)
with open(sys.argv[1], "wb") as f:
    f.write(bmp(WIDTH, HEIGHT, 24, row * HEIGHT))
