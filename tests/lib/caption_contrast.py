#!/usr/bin/env python3
"""Checks how well captions read in a window's screenshot.

    caption_contrast.py IMAGE.ppm light|dark NAME X0 Y0 X1 Y1 [NAME X0 Y0 X1 Y1 ...]

IMAGE is a binary PPM (P6) of the window's client area. For each named area (pixels X0..X1,
Y0..Y1, inclusive), the colour covering most of it is the background and the colour standing
out most from it is the caption's; their contrast, as WCAG 2 measures it, must be at least
4.5:1, and the background must be light or dark as said. Prints one line per area; exits 1 when
any area fails.
"""

import sys
from collections import Counter


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, pixels


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def main():
    if len(sys.argv) < 8 or (len(sys.argv) - 3) % 5:
        sys.exit(__doc__)
    width, height, pixels = read_ppm(sys.argv[1])
    want_dark = sys.argv[2] == "dark"
    failed = False
    args = sys.argv[3:]
    for i in range(0, len(args), 5):
        name = args[i]
        x0, y0, x1, y1 = (int(v) for v in args[i + 1:i + 5])
        seen = Counter()
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                o = (y * width + x) * 3
                seen[tuple(pixels[o:o + 3])] += 1
        background = seen.most_common(1)[0][0]
        caption = max(seen, key=lambda c: contrast(c, background))
        ratio = contrast(caption, background)
        dark = luminance(background) < 0.2
        ok = ratio >= 4.5 and dark == want_dark
        failed |= not ok
        print(f"{'ok' if ok else 'FAIL'}: {name}: #{bytes(caption).hex()} on "
              f"#{bytes(background).hex()} ({ratio:.2f}:1, background {'dark' if dark else 'light'})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
