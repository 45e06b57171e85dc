#!/usr/bin/env python3
# Draws the campaign's hand-made texture slots as 128 x 128 PNG files beside this script
# (03-blocks.png, 09-stone.png, 06-key.png); scripts/build-content puts each into its slot.
# Walls use large shapes and soft shading only: a pattern finer than a few texels shimmers
# (moire) once a wall is far enough that the renderer skips texels, and a fine checkerboard
# turns coarse when a sprite is close. Run it again after changing it and commit the PNGs.
import os
import struct
import zlib

SIZE = 128
TRANSPARENT = (0xFF, 0x00, 0xFF)
HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(v)))


def shade(rgb, k):
    return tuple(clamp(c * k) for c in rgb)


def smooth_noise(x, y, seed):
    # A few broad waves: variation over tens of texels, never texel to texel.
    h = (x * 0.11 + seed) % 6.283
    v = (y * 0.07 + seed * 1.7) % 6.283
    import math
    return 0.5 * math.sin(h) * math.cos(v) + 0.5 * math.sin((x + y) * 0.05 + seed)


def ashlar(base, mortar, rows, cols_per_row, mortar_px, seed):
    # Blocks in courses of SIZE/rows texels, each course offset by half a block; every block has
    # its own brightness and a bevel (light top-left edge, dark bottom-right) two texels wide.
    course = SIZE // rows
    pixels = []
    for y in range(SIZE):
        row = []
        r = y // course
        yy = y % course
        width = SIZE // cols_per_row
        offset = (width // 2) * (r % 2)
        for x in range(SIZE):
            xs = (x + offset) % SIZE
            c = xs // width
            xx = xs % width
            if yy < mortar_px or xx < mortar_px:
                row.append(mortar)
                continue
            block = ((r * 7 + c * 13 + seed) % 5) * 0.04 + 0.9
            k = block + 0.05 * smooth_noise(x, y, seed + r * 3 + c)
            if yy < mortar_px + 2 or xx < mortar_px + 2:
                k += 0.12
            elif yy >= course - 2 or xx >= width - 2:
                k -= 0.15
            row.append(shade(base, k))
        pixels.append(row)
    return pixels


def key_sprite():
    gold, dark, light = (0xE0, 0xB0, 0x30), (0x8A, 0x60, 0x10), (0xFF, 0xE8, 0x90)
    pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]
    def put(x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = c
    # The bow: a thick ring, centre (64, 44), radius 24 outside, 12 inside.
    for y in range(SIZE):
        for x in range(SIZE):
            d2 = (x - 64) ** 2 + (y - 44) ** 2
            if 144 <= d2 <= 576:
                put(x, y, light if (x - 64) + (y - 44) < -8 else gold if d2 < 480 else dark)
    # The shaft down to the bit, 12 texels wide, and two teeth.
    for y in range(66, 120):
        for x in range(58, 70):
            put(x, y, light if x < 61 else dark if x > 66 else gold)
    for y0 in (96, 110):
        for y in range(y0, y0 + 8):
            for x in range(70, 86):
                put(x, y, dark if y == y0 + 7 else gold)
    return pixels


if __name__ == "__main__":
    write_png(os.path.join(HERE, "03-blocks.png"), ashlar((0x70, 0x72, 0x7A), (0x30, 0x30, 0x36), 4, 2, 3, 1))
    write_png(os.path.join(HERE, "09-stone.png"), ashlar((0x74, 0x62, 0x4E), (0x34, 0x2A, 0x22), 3, 2, 3, 4))
    write_png(os.path.join(HERE, "06-key.png"), key_sprite())
