"""The image files the tests write: one BMP writer and one TGA writer, each giving the whole file
as bytes, every header field the caller's to choose."""

import struct


def bmp(width, height, bits, pixels, compression=0, header=40, palette=b"", masks=b"",
        colours=0):
    """A BMP file: file header, info header of `header` bytes (masks inside it when it is large
    enough, else after it), palette, pixels. A negative height is a top-down image."""
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height & 0xFFFF, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, colours, 0)
        info = (info + masks).ljust(header, b"\0") if header > 40 else info
        if header == 40:
            info += masks
    at = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", at + len(pixels), 0, 0, at) + info + palette + pixels


def tga(kind, depth, descriptor, body, id_field=b"", colour_map=b"", map_type=0, width=3,
        height=2):
    """A TGA file of image type `kind` (1 colour-mapped, 2 true-colour, 10 run-length encoded),
    with an optional image ID and a colour map of 24-bit entries."""
    entries = len(colour_map) // 3
    head = struct.pack("<BBBHHBHHHHBB", len(id_field), map_type, kind, 0, entries,
                       24 if entries else 0, 0, 0, width, height, depth, descriptor)
    return head + id_field + colour_map + body
