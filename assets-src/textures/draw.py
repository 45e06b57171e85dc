#!/usr/bin/env python3
# Draws the campaign pack's walls, door, glass and sprites as 128 x 128 PNG files named NN-name.png
# into the folder given (scripts/build-content runs it; a hand-made NN*.png beside this script
# takes slot NN instead): the walls, the door, the glass, the portals' gateway of light (7) and the
# sprites, the soldier (2) and the brute (9) among them. The imp, health kit and ammunition box
# (13 to 15) come from torva-art.
#
# Every wall is made of large shapes with soft shading: a joint is at least three texels wide and
# shaded into its neighbours, and nothing repeats more often than every 32 texels. A wall 350 to 700
# units away is drawn 22 to 44 pixels tall, so the renderer steps over 3 to 6 texels per pixel;
# anything finer than that flickers between frames and bands into moire. Sprites use solid areas
# (no dithered screens: a pattern of single texels turns into a coarse checkerboard up close).
# The walls stay dark enough (no channel much above 0x80, lit side) that the HUD's yellow and cyan
# text reads over them; the far side of a corridor is halved again by the renderer.
#
# Usage: draw.py OUTDIR
import math
import os
import struct
import sys
import zlib

SIZE = 128
TRANSPARENT = (0xFF, 0x00, 0xFF)


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(rgb, k):
    return tuple(clamp(c * k) for c in rgb)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(clamp(x + (y - x) * t) for x, y in zip(a, b))


def smooth_noise(x, y, seed):
    # A few broad waves: variation over tens of texels, never texel to texel.
    h = (x * 0.11 + seed) % 6.283
    v = (y * 0.07 + seed * 1.7) % 6.283
    return 0.5 * math.sin(h) * math.cos(v) + 0.5 * math.sin((x + y) * 0.05 + seed)


def blank(colour=(0, 0, 0)):
    return [[colour] * SIZE for _ in range(SIZE)]


def edge_ramp(d, width):
    # 0 at a joint's edge rising to 1 `width` texels into the block: the soft shoulder beside a
    # joint, so a skipped texel lands on a colour close to its neighbour's.
    return max(0.0, min(1.0, d / float(width)))


# ---- walls ---------------------------------------------------------------------------------------

def ashlar(base, mortar, rows, cols_per_row, mortar_px, seed):
    # Blocks in courses of SIZE/rows texels, each course offset by half a block; every block has
    # its own brightness and a bevel (light top-left edge, dark bottom-right) two texels wide.
    course = SIZE // rows
    width = SIZE // cols_per_row
    pixels = []
    for y in range(SIZE):
        row = []
        r = y // course
        yy = y % course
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


def plates(base, seam, seed):
    # Four riveted plates of 64 x 64: a seam of three texels, a bevel, a soft diagonal sheen
    # across each plate and a round rivet (radius 4) a little in from each corner.
    pixels = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x // 64, y // 64
            xx, yy = x % 64, y % 64
            if xx < 3 or yy < 3:
                pixels[y][x] = seam
                continue
            k = 0.9 + ((px + 2 * py + seed) % 3) * 0.05
            k += 0.08 * math.sin((xx + yy) * 0.05 + px + py)
            k += 0.03 * smooth_noise(x, y, seed)
            if xx < 5 or yy < 5:
                k += 0.14
            elif xx >= 61 or yy >= 61:
                k -= 0.2
            c = shade(base, k)
            for cx, cy in ((11, 11), (55, 11), (11, 55), (55, 55)):
                d = math.hypot(xx - cx, yy - cy)
                if d <= 4.5:
                    # Lit from the upper left: bright towards it, dark towards the lower right.
                    light = 1.1 - 0.08 * ((xx - cx) + (yy - cy))
                    c = shade(base, light)
                elif d <= 6.0 and (xx - cx) + (yy - cy) > 0:
                    c = shade(base, k - 0.25)   # the rivet's shadow
            pixels[y][x] = c
    return pixels


def door():
    # A door of three broad boards in a dark stone frame (left, right and top, eight texels as
    # the game's door), two iron bands with round bolts and a ring handle at the knob's place.
    wood, frame, iron, brass = (0x6A, 0x40, 0x20), (0x3A, 0x36, 0x34), (0x38, 0x38, 0x3E), (0xC8, 0x98, 0x30)
    pixels = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if x < 8 or x >= 120 or y < 8:
                k = 1.0
                if (x < 8 and x >= 6) or (x >= 120 and x < 122) or (y < 8 and y >= 6):
                    k = 0.75   # the frame's inner edge, in shadow
                pixels[y][x] = shade(frame, k + 0.04 * smooth_noise(x, y, 5))
                continue
            bx = (x - 8) % 37
            board = (x - 8) // 37
            if bx < 3 and x > 10:
                pixels[y][x] = shade(wood, 0.5)
                continue
            k = 0.9 + (board % 2) * 0.08 + 0.06 * math.sin(y * 0.1 + board * 2 + 1.2 * math.sin(x * 0.15))
            k -= 0.15 * (1.0 - edge_ramp(bx - 3, 3)) if x > 10 else 0
            pixels[y][x] = shade(wood, k)
    for top in (24, 96):
        for y in range(top, top + 9):
            for x in range(8, 120):
                k = 1.0 + (0.15 if y < top + 2 else -0.25 if y >= top + 7 else 0)
                pixels[y][x] = shade(iron, k)
            for bx in range(20, 120, 24):
                for x in range(bx - 3, bx + 4):
                    if math.hypot(x - bx, y - (top + 4)) <= 3.2:
                        pixels[y][x] = shade(iron, 1.6 - 0.12 * ((x - bx) + (y - top - 4)))
    # The ring handle: a thick ring of radius 9 round (100, 64) hanging from a plate.
    for y in range(50, 80):
        for x in range(86, 116):
            d = math.hypot(x - 100, y - 68)
            if 5.5 <= d <= 9.5:
                pixels[y][x] = shade(brass, 1.15 - 0.05 * ((x - 100) + (y - 68)) / 3.0)
            elif abs(x - 100) <= 5 and 56 <= y <= 61:
                pixels[y][x] = shade(iron, 1.2)
    return pixels


def glass():
    # The pane's frame (6 texels, as the glass overlay draws it) in dark iron with a bevel; the
    # inside a cool, dark tint that darkens the view behind by half and gives it a blue cast,
    # lighter towards the top. The overlay adds its own streaks.
    frame, tint = (0x50, 0x54, 0x5C), (0x30, 0x46, 0x52)
    pixels = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            if x < 6 or x >= 122 or y < 6 or y >= 122:
                k = 1.0
                if x < 2 or y < 2:
                    k = 1.2
                elif x >= 126 or y >= 126 or (4 <= x < 6) or (4 <= y < 6):
                    k = 0.7
                pixels[y][x] = shade(frame, k)
                continue
            pixels[y][x] = shade(tint, 1.1 - 0.3 * (y - 6) / 116.0)
    return pixels


# ---- sprites -------------------------------------------------------------------------------------
# The bottom texture row (127) is the row on the floor; row 0 stays transparent because the
# renderer repeats it below a sprite's last row.

def sprite_canvas():
    return blank(TRANSPARENT)


def put(pixels, x, y, c):
    if 0 <= x < SIZE and 1 <= y < SIZE:
        pixels[y][x] = c


def cylinder(x, cx, half):
    # Light across a round body lit from the left: 0 at the dark right edge, 1 a third of the
    # way in from the left edge.
    t = (x - cx) / float(half)
    return max(0.0, math.cos((t + 0.35) * math.pi / 2.7))


def outline(pixels, colour):
    # A dark rim two texels wide round the shape, so it stands off any floor or wall, wide
    # enough to stay a shape and not a flickering line.
    for _ in range(2):
        edge = []
        for y in range(1, SIZE):
            for x in range(SIZE):
                if pixels[y][x] != TRANSPARENT:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < SIZE and 1 <= yy < SIZE and pixels[yy][xx] not in (TRANSPARENT, colour):
                        edge.append((x, y))
                        break
        for x, y in edge:
            pixels[y][x] = colour
        colour = tuple(min(255, c + 12) for c in colour)


def lamp():
    # A standing lantern: a round iron foot, a pole, and a lantern head whose glass glows from a
    # white-yellow core through orange to its frame, in smooth rings.
    iron = (0x44, 0x40, 0x3C)
    p = sprite_canvas()
    for y in range(114, 126):
        half = 16 - (y - 114) // 3 if y < 118 else 18
        for x in range(64 - half, 64 + half + 1):
            put(p, x, y, shade(iron, 0.6 + 0.7 * cylinder(x, 64, half)))
    for y in range(46, 114):
        for x in range(60, 69):
            put(p, x, y, shade(iron, 0.6 + 0.8 * cylinder(x, 64, 4.5)))
    # A collar under the head.
    for y in range(42, 48):
        for x in range(54, 75):
            put(p, x, y, shade(iron, 0.6 + 0.8 * cylinder(x, 64, 10)))
    # The head: a cap (rows 6 to 13), the glass (14 to 40) between two iron posts.
    for y in range(6, 14):
        half = 6 + (y - 6) * 2
        for x in range(64 - half, 64 + half + 1):
            put(p, x, y, shade(iron, 0.6 + 0.8 * cylinder(x, 64, half)))
    core, mid, rim = (0xFF, 0xF4, 0xC0), (0xFF, 0xC0, 0x40), (0xD0, 0x70, 0x18)
    for y in range(14, 42):
        for x in range(46, 83):
            if x < 50 or x > 78 or y >= 39:
                put(p, x, y, shade(iron, 0.6 + 0.8 * cylinder(x, 64, 18)))
                continue
            d = math.hypot((x - 64) / 14.0, (y - 28) / 14.0)
            c = mix(core, mid, d / 0.6) if d < 0.6 else mix(mid, rim, (d - 0.6) / 0.6)
            put(p, x, y, c)
    outline(p, (0x1C, 0x18, 0x14))
    return p


def barrel():
    # A wooden barrel: staves 12 texels wide with soft dark joints, a bulge, three iron hoops and
    # a dark top rim; lit from the left.
    wood, iron = (0x8A, 0x58, 0x2C), (0x50, 0x50, 0x56)
    p = sprite_canvas()
    top, bottom = 30, 125
    for y in range(top, bottom + 1):
        t = (y - top) / float(bottom - top)
        half = 28 + 6 * math.sin(math.pi * t)
        for x in range(int(64 - half), int(64 + half) + 1):
            light = 0.45 + 0.75 * cylinder(x, 64, half)
            u = (x - (64 - half)) / (2 * half)     # 0..1 round the visible half
            stave = (u * 7) % 1.0
            k = light * (0.95 + 0.06 * ((int(u * 7) * 3) % 3))
            if stave < 0.12 or stave > 0.9:
                k *= 0.72
            c = shade(wood, k + 0.04 * math.sin(y * 0.15 + x * 0.05))
            for hoop in (36, 58, 98, 119):
                if hoop - 3 <= y <= hoop + 3:
                    hk = light * (1.25 if y <= hoop - 2 else 0.75 if y >= hoop + 2 else 1.0)
                    c = shade(iron, hk)
            put(p, x, y, c)
    # The lid seen from just above: a dark ellipse inside the top rim.
    for y in range(top - 5, top + 5):
        for x in range(34, 95):
            d = ((x - 64) / 29.0) ** 2 + ((y - top) / 5.0) ** 2
            if d <= 1.0:
                put(p, x, y, shade(iron, 0.9) if d > 0.55 else shade(wood, 0.5))
    outline(p, (0x20, 0x16, 0x10))
    return p


def statue():
    # A hooded stone knight on a plinth, both hands on the hilt of a sword held point down: the
    # hood with a shadowed face, broad shoulders, sleeves along the sides and a robe widening to
    # the foot; lit from the left, each part shaded as a round body.
    stone, plinth, steel = (0x8C, 0x88, 0x82), (0x66, 0x62, 0x5E), (0xA8, 0xAC, 0xB4)
    p = sprite_canvas()
    # Plinth: a cap (rows 104 to 109) over a block (110 to 125).
    for y in range(104, 126):
        half = 27 if y < 110 else 23
        for x in range(64 - half, 64 + half + 1):
            k = 0.55 + 0.6 * cylinder(x, 64, half) + (0.15 if y < 106 else 0)
            put(p, x, y, shade(plinth, k))
    # Robe: shoulders at row 36 (half-width 21, rounded off) widening to 23 at the foot.
    for y in range(34, 104):
        half = 21 + 2 * (y - 40) / 63.0 if y >= 40 else 15 + (y - 34)
        for x in range(int(64 - half), int(64 + half) + 1):
            k = 0.5 + 0.65 * cylinder(x, 64, half)
            if y > 74:   # broad folds in the lower robe, deepening to the hem
                k -= 0.1 * (0.5 + 0.5 * math.cos((x - 64) * math.pi / 8.0)) * (y - 74) / 29.0
            put(p, x, y, shade(stone, k))
    # Sleeves: a rounded column down each side (rows 40 to 80), the hands meeting at the hilt.
    for side in (-1, 1):
        cx = 64 + side * 15
        for y in range(40, 81):
            for x in range(cx - 6, cx + 7):
                k = 0.5 + 0.7 * cylinder(x, cx, 6.5) - (0.1 if y > 76 else 0)
                put(p, x, y, shade(stone, k))
        for y in range(56, 66):   # the forearm bending in to the hilt
            for x in range(min(cx, 64), max(cx, 64) + 1):
                put(p, x, y, shade(stone, 0.75 + 0.35 * cylinder(x, 64, 15) + (0.1 if y < 58 else -0.12 if y > 63 else 0)))
    # The sword: cross-guard (rows 66 to 69), blade to row 100 narrowing to a point.
    for y in range(66, 101):
        for x in range(52, 77):
            if y <= 69:
                put(p, x, y, shade(steel, 0.95 if y < 68 else 0.7))
            elif abs(x - 64) <= 3 - max(0, y - 96):
                put(p, x, y, shade(steel, 1.0 if x < 64 else 0.72))
    # Hood: an oval over the shoulders, the face a shadowed recess in it.
    for y in range(8, 42):
        for x in range(48, 81):
            d = math.hypot((x - 64) / 14.5, (y - 24) / 16.0)
            if d <= 1.0:
                face = math.hypot((x - 64) / 8.0, (y - 27) / 10.0)
                k = 0.5 + 0.65 * cylinder(x, 64, 14.5)
                if face <= 1.0:
                    k = 0.3 + 0.25 * face   # deepest at the middle of the face
                put(p, x, y, shade(stone, k))
    outline(p, (0x22, 0x22, 0x24))
    return p


def key_sprite():
    # A gold key in solid shapes, lit from the upper left, with no glow: a glow drawn as a screen
    # of single dots turns into a coarse checkerboard when the key is close.
    gold, dark, light = (0xE0, 0xB0, 0x30), (0x8A, 0x60, 0x10), (0xFF, 0xE8, 0x90)
    pixels = sprite_canvas()
    # The bow: a thick ring, centre (64, 44), radius 24 outside, 12 inside.
    for y in range(SIZE):
        for x in range(SIZE):
            d2 = (x - 64) ** 2 + (y - 44) ** 2
            if 144 <= d2 <= 576:
                put(pixels, x, y, light if (x - 64) + (y - 44) < -8 else gold if d2 < 480 else dark)
    # The shaft down to the bit, 12 texels wide, and two teeth.
    for y in range(66, 120):
        for x in range(58, 70):
            put(pixels, x, y, light if x < 61 else dark if x > 66 else gold)
    for y0 in (96, 110):
        for y in range(y0, y0 + 8):
            for x in range(70, 86):
                put(pixels, x, y, dark if y == y0 + 7 else gold)
    outline(pixels, (0x46, 0x2E, 0x08))
    return pixels


def soldier():
    # A soldier in a steel helmet and a blue tabard over grey mail, a spear held upright at his
    # right hand: tall and narrow beside the squat red imp, cool colours against its warm ones.
    steel, mail, tabard, leather = (0xA8, 0xAE, 0xB8), (0x6C, 0x70, 0x78), (0x2C, 0x4C, 0x96), (0x5A, 0x3C, 0x22)
    p = sprite_canvas()
    # Legs in mail (rows 92 to 121) and boots (122 to 126).
    for side in (-1, 1):
        cx = 64 + side * 8
        for y in range(92, 127):
            for x in range(cx - 6, cx + 7):
                c = leather if y >= 120 else mail
                put(p, x, y, shade(c, 0.55 + 0.6 * cylinder(x, cx, 6.5)))
    # Body: mail shoulders and arms, the tabard down the front to row 100.
    for y in range(34, 96):
        half = 20 if y < 70 else 20 - (y - 70) // 6
        for x in range(64 - half, 64 + half + 1):
            put(p, x, y, shade(mail, 0.5 + 0.7 * cylinder(x, 64, half)))
    for y in range(38, 101):
        half = 12 + (y - 38) // 12
        for x in range(64 - half, 64 + half + 1):
            k = 0.55 + 0.65 * cylinder(x, 64, half)
            put(p, x, y, shade(tabard, k))
    for y in range(66, 72):   # a leather belt
        for x in range(46, 83):
            put(p, x, y, shade(leather, 0.6 + 0.6 * cylinder(x, 64, 18)))
    # Arms at the sides, the right hand gripping the spear.
    for side in (-1, 1):
        cx = 64 + side * 24
        for y in range(38, 78):
            for x in range(cx - 5, cx + 6):
                put(p, x, y, shade(mail, 0.5 + 0.7 * cylinder(x, cx, 5.5)))
    # The spear: a shaft (columns 91 to 94) from row 6 to row 124, a steel head rows 6 to 24.
    for y in range(20, 125):
        for x in range(91, 95):
            put(p, x, y, shade(leather, 1.25 if x < 93 else 0.8))
    for y in range(4, 24):
        half = (y - 4) // 3 if y < 16 else 4 - (y - 16) // 2
        for x in range(92 - half - 1, 93 + half + 1):
            put(p, x, y, shade(steel, 1.05 if x <= 92 else 0.75))
    for y in range(72, 80):   # the fist round the shaft
        for x in range(86, 99):
            put(p, x, y, shade(mail, 0.9 if x < 92 else 0.6))
    # Head: a round steel helmet with a brim and a dark visor slit.
    for y in range(8, 36):
        for x in range(48, 81):
            d = math.hypot((x - 64) / 14.0, (y - 22) / 14.0)
            if d <= 1.0:
                k = 0.55 + 0.7 * cylinder(x, 64, 14)
                if 20 <= y <= 25 and abs(x - 64) <= 10:
                    k = 0.18
                put(p, x, y, shade(steel, k))
    for y in range(30, 35):   # the brim
        for x in range(46, 83):
            put(p, x, y, shade(steel, 0.5 + 0.6 * cylinder(x, 64, 18)))
    outline(p, (0x14, 0x18, 0x22))
    return p


def brute():
    # A brute: a hulking olive-skinned ogre filling the frame, small tusked head sunk between
    # vast shoulders, long arms, a spiked club in the right fist, a brown loincloth. Drawn at
    # scale 1.25 to 1.75 (the warlord) it towers over the imps and soldiers.
    skin, cloth, wood, tusk = (0x6E, 0x80, 0x44), (0x6A, 0x44, 0x24), (0x5A, 0x3A, 0x1E), (0xE8, 0xE0, 0xC8)
    p = sprite_canvas()
    # Legs: two thick columns, rows 92 to 126.
    for side in (-1, 1):
        cx = 64 + side * 15
        for y in range(90, 127):
            for x in range(cx - 11, cx + 12):
                put(p, x, y, shade(skin, 0.5 + 0.65 * cylinder(x, cx, 11.5)))
    # Torso: a barrel of a body, widest at the shoulders (row 36), rows 30 to 96.
    for y in range(28, 97):
        t = (y - 28) / 68.0
        half = 38 - 12 * t if y > 36 else 30 + (y - 28)
        for x in range(int(64 - half), int(64 + half) + 1):
            k = 0.5 + 0.65 * cylinder(x, 64, half)
            if 56 <= y <= 60 or 70 <= y <= 73:   # the folds of the belly
                k *= 0.82
            put(p, x, y, shade(skin, k))
    for y in range(84, 104):   # the loincloth
        half = 26 - (y - 84) // 3
        for x in range(64 - half, 64 + half + 1):
            put(p, x, y, shade(cloth, 0.55 + 0.6 * cylinder(x, 64, half)))
    # Arms hanging to the knees: a shoulder ball and a forearm down each side.
    for side in (-1, 1):
        cx = 64 + side * 44
        for y in range(34, 98):
            w = 10 if y < 70 else 12
            for x in range(cx - w, cx + w + 1):
                put(p, x, y, shade(skin, 0.45 + 0.7 * cylinder(x, cx, w + 0.5)))
    # The club in the right fist: a thick shaft rising from the fist (row 92) to a knotted head.
    for y in range(14, 98):
        half = 5 if y > 46 else 9
        for x in range(108 - half, 109 + half):
            k = 0.55 + 0.6 * cylinder(x, 108, half + 0.5)
            if y <= 46 and (y // 8 + x // 6) % 3 == 0:
                k *= 0.7   # knots as broad dark patches
            put(p, x, y, shade(wood, k))
    # Head: small and low between the shoulders, two pale eyes and two tusks.
    for y in range(8, 40):
        for x in range(48, 81):
            d = math.hypot((x - 64) / 15.0, (y - 25) / 15.0)
            if d <= 1.0:
                k = 0.55 + 0.65 * cylinder(x, 64, 15)
                c = shade(skin, k)
                if 20 <= y <= 24 and (54 <= x <= 59 or 69 <= x <= 74):
                    c = (0xF0, 0xC8, 0x40)   # yellow eyes
                put(p, x, y, c)
    for side in (-1, 1):   # tusks up from the jaw
        for y in range(28, 38):
            for x in range(64 + side * 8 - 2, 64 + side * 8 + 2):
                put(p, x, y, shade(tusk, 1.0 if y < 34 else 0.8))
    outline(p, (0x18, 0x1C, 0x10))
    return p


def gate():
    # The way through: the wall behind a portal's trigger cell, a stone arch around a gateway of
    # light, cold white at its heart through cyan to a deep blue at the arch, turning in a
    # broad slow spiral. Large shapes only: the light changes over tens of texels.
    stone, deep = (0x5C, 0x58, 0x54), (0x10, 0x24, 0x6A)
    core, mid = (0xE8, 0xF4, 0xFF), (0x40, 0xB8, 0xE8)
    p = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            # The arch: a round top (centre (64, 52), radius 44) over straight jambs.
            ax, ay = (x - 64) / 44.0, (y - 52) / 44.0
            inside = (abs(ax) <= 1.0 and y >= 52) or math.hypot(ax, ay) <= 1.0
            frame = (abs(ax) <= 1.2 and y >= 52) or math.hypot(ax, ay) <= 1.2
            if inside:
                r = math.hypot((x - 64) / 44.0, (y - 70) / 58.0)
                swirl = 0.5 + 0.5 * math.sin(math.atan2(y - 70, x - 64) * 2 + r * 7.0)
                glow = max(0.0, 1.0 - r) ** 0.8
                c = mix(deep, mid, min(1.0, glow * 1.6 + 0.15 * swirl))
                c = mix(c, core, max(0.0, glow - 0.45) * 1.8)
                p[y][x] = c
            elif frame:
                # Voussoirs: the frame stones, with soft dark joints every 24 texels round.
                ang = math.atan2(y - 52, x - 64) if y < 52 else 0
                seg = (ang * 180 / math.pi / 22.5) % 1.0 if y < 52 else (y % 24) / 24.0
                k = 0.95 + 0.15 * smooth_noise(x, y, 5)
                if seg < 0.12 or seg > 0.88:
                    k *= 0.7
                p[y][x] = shade(stone, k)
            else:
                k = 0.55 + 0.12 * smooth_noise(x, y, 9)
                p[y][x] = shade(stone, k)
    return p


DRAWN = {
    "01-brick.png": lambda: ashlar((0x6C, 0x30, 0x24), (0x30, 0x22, 0x1E), 4, 2, 3, 2),
    "02-soldier.png": soldier,
    "03-blocks.png": lambda: ashlar((0x62, 0x64, 0x6C), (0x36, 0x36, 0x3C), 4, 2, 3, 1),
    "04-plates.png": lambda: plates((0x5A, 0x62, 0x6E), (0x36, 0x3A, 0x42), 1),
    "05-door.png": door,
    "06-key.png": key_sprite,
    "07-gate.png": gate,
    "08-glass.png": glass,
    "09-brute.png": brute,
    "10-lamp.png": lamp,
    "11-barrel.png": barrel,
    "12-statue.png": statue,
}


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: draw.py OUTDIR\n")
        sys.exit(2)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in sorted(DRAWN.items()):
        write_png(os.path.join(out, name), draw())
