"""Writes a 24-bit BMP one pixel wider than Chromium's largest texture side (8193 x 1).

Usage: make_wide_bmp.py PATH"""
import struct
import sys

WIDTH, HEIGHT = 8193, 1
row = bytes([0x40, 0x80, 0xC0]) * WIDTH
row += b"\0" * (-len(row) % 4)
pixels = row * HEIGHT
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open(sys.argv[1], "wb") as f:
    f.write(header + info + pixels)
