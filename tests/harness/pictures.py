"""Pictures compared: how colourful, how dark, how different, and the check that a picture is
the program's scene (the textured cube around a warm-coloured tube)."""

from PIL import ImageChops, ImageStat


def colourfulness(image):
    """How many distinct colours a picture has, after dropping the two lowest bits."""
    small = image.resize((128, 96))
    return len({(r >> 2, g >> 2, b >> 2) for r, g, b in small.getdata()})


def dark_fraction(image):
    data = list(image.getdata())
    return sum(1 for r, g, b in data if r + g + b < 24) / len(data)


def difference(a, b):
    """The share of pixels that differ."""
    return sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q) / (a.width * a.height)


def mean_difference(a, b):
    """The mean difference per channel, 0..255."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


def assert_scene(test, image):
    """`image` is the scene, textured: many colours, hardly any black, the tube in the middle."""
    test.assertGreater(colourfulness(image), 300)
    test.assertLess(dark_fraction(image), 0.05)
    centre = image.crop((image.width // 3, 0, 2 * image.width // 3, image.height))
    warm = sum(1 for r, g, b in centre.getdata() if r > g + 40 and r > b + 40)
    test.assertGreater(warm / (centre.width * centre.height), 0.05, "the tube is visible")


def fps_box(image):
    """The bottom-left corner where a saver's --fps writes the frame rate, white on black:
    (pixels neither black nor white, white pixels)."""
    width, height = image.size
    dot = height // 240 if height >= 480 else 1  # the size of one of the font's dots
    # Within the box of the shortest text ("FPS: 8.5", eight letters).
    corner = image.crop((3 * dot, height - 12 * dot, 50 * dot, height - 3 * dot)).getdata()
    white = sum(1 for p in corner if p == (255, 255, 255))
    other = sum(1 for p in corner if p not in ((0, 0, 0), (255, 255, 255)))
    return other, white
