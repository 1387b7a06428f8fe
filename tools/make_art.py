#!/usr/bin/python3
"""Draws every image of the game and writes the PNG files under assets/.

Usage: tools/make_art.py [ASSETS_DIR]     (default: the assets folder beside tools/)

The drawing is deterministic: every random choice comes from a generator seeded per image, so
running the program again gives the same files byte for byte. Everything is pixel art at one
texel per content unit (the game shows content at 2x), from the palette below, with a dark
outline added around each figure by `outlined`.
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw

# --------------------------------------------------------------------------------------------
# Palette

OUT = (24, 18, 32, 255)  # outline and darkest ink

C = {
    "ink": (24, 18, 32),
    "night": (30, 28, 52),
    "night2": (44, 42, 76),
    "night3": (64, 62, 104),
    "white": (244, 242, 232),
    "grey1": (200, 200, 208),
    "grey2": (150, 152, 168),
    "grey3": (100, 102, 122),
    "grey4": (64, 66, 84),
    "skin": (242, 198, 152),
    "skin2": (206, 150, 112),
    "red": (200, 48, 56),
    "red2": (128, 28, 44),
    "orange": (240, 128, 40),
    "orange2": (190, 80, 30),
    "yellow": (252, 214, 80),
    "gold": (228, 172, 48),
    "gold2": (164, 112, 36),
    "green": (86, 172, 66),
    "green2": (48, 116, 54),
    "green3": (30, 76, 46),
    "meadow": (70, 148, 62),
    "lime": (150, 214, 92),
    "blue": (64, 116, 204),
    "blue2": (40, 66, 140),
    "sky": (124, 184, 240),
    "cyan": (150, 232, 244),
    "purple": (136, 64, 176),
    "purple2": (78, 34, 106),
    "magenta": (226, 84, 206),
    "pink": (250, 160, 220),
    "brown": (136, 84, 44),
    "brown2": (88, 52, 30),
    "brown3": (186, 126, 72),
    "sand": (226, 200, 140),
    "sand2": (190, 160, 104),
    "stone": (160, 156, 150),
    "stone2": (118, 114, 112),
    "stone3": (84, 80, 82),
    "water": (56, 124, 196),
    "water2": (40, 90, 160),
    "water3": (110, 176, 230),
    "bone": (232, 226, 200),
    "bone2": (180, 172, 148),
    "lava": (255, 160, 40),
    "troll": (104, 150, 128),
    "troll2": (66, 104, 90),
    "slime": (110, 210, 90),
    "slime2": (60, 150, 60),
    "wolf": (140, 140, 150),
    "wolf2": (96, 96, 110),
}


def col(name, a=255):
    r, g, b = C[name]
    return (r, g, b, a)


def canvas(w, h, fill=(0, 0, 0, 0)):
    return Image.new("RGBA", (w, h), fill)


def outlined(img, colour=OUT, diagonal=False):
    """Adds a one-pixel outline on the transparent pixels that touch the figure."""
    w, h = img.size
    src = img.load()
    out = img.copy()
    dst = out.load()
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    if diagonal:
        steps += [(1, 1), (-1, -1), (1, -1), (-1, 1)]
    for y in range(h):
        for x in range(w):
            if src[x, y][3] != 0:
                continue
            for dx, dy in steps:
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and src[nx, ny][3] != 0:
                    dst[x, y] = colour
                    break
    return out


def sheet(frames, columns):
    fw, fh = frames[0].size
    rows = (len(frames) + columns - 1) // columns
    img = canvas(fw * columns, fh * rows)
    for i, f in enumerate(frames):
        img.paste(f, ((i % columns) * fw, (i // columns) * fh))
    return img


def line(d, pts, fill, width=1):
    d.line(pts, fill=fill, width=width)


def disc(d, cx, cy, r, fill):
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=fill)


def shade_box(d, box, base, dark, light=None):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=base)
    d.rectangle((x1 - max(1, (x1 - x0) // 4), y0, x1, y1), fill=dark)
    if light:
        d.line((x0, y0, x0, y1), fill=light)


def save(img, root, rel):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    return rel


# --------------------------------------------------------------------------------------------
# Text: a small 5x7 pixel font, used for the logo, icons and signs (the game's own font draws
# every text that the code writes).

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "X": ["10001", "01010", "00100", "00100", "00100", "01010", "10001"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "?": ["01110", "10001", "00001", "00110", "00100", "00000", "00100"],
    " ": ["00000"] * 7,
}


def pixel_text(d, x, y, text, fill, scale=1, gap=1):
    for ch in text:
        rows = GLYPHS[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == "1":
                    d.rectangle((x + i * scale, y + j * scale,
                                 x + i * scale + scale - 1, y + j * scale + scale - 1), fill=fill)
        x += (5 + gap) * scale
    return x


def pixel_text_width(text, scale=1, gap=1):
    return len(text) * (5 + gap) * scale - gap * scale


# --------------------------------------------------------------------------------------------
# Unit figures. Every unit faces left: the party stands on the right of the battle and the
# battle mirrors the enemies, so both sides face each other. Frames 1-4 are "wait", 5-8 "attack".

WAIT_BOB = [0, 1, 1, 0]


def humanoid(d, cx, feet, bob, legs, tunic, tunic2, skin, step=0, skirt=None, torso_h=14,
             head_r=6, arm=None):
    """Draws legs, body and head; returns the head centre."""
    top = feet - 13 - torso_h + bob
    # legs
    d.rectangle((cx - 5 - step, feet - 13, cx - 2 - step, feet), fill=legs)
    d.rectangle((cx + 1 + step, feet - 13, cx + 4 + step, feet), fill=legs)
    d.rectangle((cx - 6 - step, feet - 2, cx - 2 - step, feet), fill=col("brown2"))
    d.rectangle((cx + 0 + step, feet - 2, cx + 4 + step, feet), fill=col("brown2"))
    # body
    shade_box(d, (cx - 6, top, cx + 6, feet - 12 + bob), tunic, tunic2)
    if skirt:
        d.polygon([(cx - 7, feet - 15 + bob), (cx + 7, feet - 15 + bob), (cx + 9, feet - 8),
                   (cx - 9, feet - 8)], fill=skirt)
    hx, hy = cx - 1, top - head_r + 1
    disc(d, hx, hy, head_r, skin)
    return hx, hy


def draw_valkyrie(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else WAIT_BOB[k]
    lean = [0, -3, -7, -3][k] if attack else 0
    flap = [0, 2, 4, 2][k] if not attack else [4, 0, -2, 2][k]
    cx = 34 + lean
    # wings behind the body
    sx, sy = cx + 4, 28 + bob
    wing = [(sx, sy), (sx + 10, sy - 14 + flap), (sx + 22, sy - 22 + flap), (sx + 25, sy - 12 + flap),
            (sx + 22, sy - 2 + flap // 2), (sx + 16, sy + 8), (sx + 6, sy + 10)]
    d.polygon(wing, fill=col("white"))
    for t in range(3):
        line(d, [(sx + 4, sy + 2 + t * 2), (sx + 16 + t * 2, sy - 12 + flap + t * 6)], col("grey1"))
    # hair falling behind the head
    d.polygon([(cx + 1, 17 + bob), (cx + 7, 18 + bob), (cx + 10, 31 + bob), (cx + 3, 29 + bob)],
              fill=col("yellow"))
    hx, hy = humanoid(d, cx, 59, bob, col("blue2"), col("grey1"), col("grey2"), col("skin"),
                      skirt=col("blue"))
    # breastplate trim
    line(d, [(cx - 6, 34 + bob), (cx + 6, 34 + bob)], col("gold"))
    # winged helmet
    d.chord((hx - 6, hy - 7, hx + 6, hy + 3), 180, 360, fill=col("grey1"))
    d.line((hx - 6, hy - 2, hx + 6, hy - 2), fill=col("gold"))
    d.polygon([(hx + 3, hy - 3), (hx + 12, hy - 11), (hx + 13, hy - 6), (hx + 8, hy - 1)], fill=col("gold"))
    d.line((hx + 5, hy - 3, hx + 11, hy - 8), fill=col("yellow"))
    d.point((hx - 3, hy), fill=OUT)
    d.point((hx - 4, hy + 3), fill=col("skin2"))
    # spear in the front hand
    if not attack:
        shaft = [(cx - 9, 6 + bob), (cx - 8, 58)]
        tip = [(cx - 9, 0 + bob), (cx - 12, 8 + bob), (cx - 6, 8 + bob)]
        hand = (cx - 9, 36 + bob)
    else:
        y = 38
        reach = [8, 0, -12, -6][k]
        shaft = [(cx - 10 + reach + 34, y + 1), (cx - 10 + reach, y)]
        tx = cx - 10 + reach
        tip = [(tx - 8, y), (tx, y - 3), (tx, y + 3)]
        hand = (cx - 4, y)
    line(d, shaft, col("brown"), 2)
    d.polygon(tip, fill=col("grey1"))
    disc(d, hand[0], hand[1], 2, col("skin"))
    return outlined(img)


def draw_archer(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else WAIT_BOB[k]
    cx = 36
    # quiver on the back
    d.rectangle((cx + 5, 26 + bob, cx + 9, 42 + bob), fill=col("brown"))
    for t in range(3):
        line(d, [(cx + 6 + t, 26 + bob), (cx + 8 + t, 21 + bob)], col("grey1"))
    # cloak
    d.polygon([(cx - 5, 28 + bob), (cx + 8, 28 + bob), (cx + 11, 50), (cx - 4, 48)], fill=col("green2"))
    hx, hy = humanoid(d, cx, 59, bob, col("brown2"), col("green"), col("green2"), col("skin"))
    # hood with pointed imp ears
    d.pieslice((hx - 7, hy - 8, hx + 7, hy + 6), 170, 370, fill=col("green2"))
    d.polygon([(hx + 5, hy - 6), (hx + 12, hy - 12), (hx + 7, hy - 1)], fill=col("green2"))
    d.polygon([(hx - 6, hy + 1), (hx - 11, hy - 4), (hx - 6, hy - 2)], fill=col("skin"))
    d.point((hx - 3, hy + 1), fill=col("red"))
    # bow held in front
    draw = [0, 4, 6, 0][k] if attack else 0
    bx, by = cx - 11, 36 + bob
    d.arc((bx - 4, by - 14, bx + 8, by + 14), 95, 265, fill=col("brown3"), width=2)
    sx = bx + 2 + draw
    line(d, [(bx + 1, by - 13), (sx, by), (bx + 1, by + 13)], col("white"))
    disc(d, sx + 1, by, 2, col("skin"))
    if attack and k in (1, 2):
        line(d, [(sx, by), (bx - 8, by)], col("brown3"))
        d.polygon([(bx - 12, by), (bx - 8, by - 2), (bx - 8, by + 2)], fill=col("grey1"))
    if attack and k == 3:
        # the arrow flies on
        line(d, [(2, by), (12, by)], col("brown3"))
        d.polygon([(0, by), (3, by - 2), (3, by + 2)], fill=col("grey1"))
    return outlined(img)


def cog(d, cx, cy, r, teeth, angle, fill, hub):
    pts = []
    n = teeth * 2
    for j in range(n * 2):
        a = angle + math.pi * 2 * j / (n * 2)
        rr = r if (j // 2) % 2 == 0 else r - 3
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    d.polygon(pts, fill=fill)
    disc(d, cx, cy, max(1, r // 2 - 1), hub)
    disc(d, cx, cy, 1, OUT)


def draw_coggolem(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else [0, 0, 1, 1][k]
    cx = 35
    punch = [2, -2, -12, -6][k] if attack else 0
    # legs
    for lx in (cx - 10, cx + 3):
        d.rectangle((lx, 46, lx + 7, 59), fill=col("gold2"))
        d.rectangle((lx - 1, 56, lx + 8, 59), fill=col("grey3"))
    # back arm
    d.rectangle((cx + 12, 26 + bob, cx + 18, 46 + bob), fill=col("gold2"))
    # body
    d.rounded_rectangle((cx - 13, 20 + bob, cx + 13, 48 + bob), 4, fill=col("gold"))
    d.rectangle((cx + 7, 22 + bob, cx + 12, 46 + bob), fill=col("gold2"))
    for rx, ry in ((cx - 10, 23), (cx + 10, 23), (cx - 10, 45), (cx + 10, 45)):
        d.point((rx, ry + bob), fill=col("yellow"))
    cog(d, cx - 1, 34 + bob, 8, 4, (i * math.pi / 8), col("grey2"), col("grey1"))
    # head with a glowing eye
    d.rectangle((cx - 8, 9 + bob, cx + 6, 20 + bob), fill=col("gold"))
    d.rectangle((cx + 2, 9 + bob, cx + 6, 20 + bob), fill=col("gold2"))
    d.rectangle((cx - 7, 13 + bob, cx - 2, 15 + bob), fill=col("cyan"))
    line(d, [(cx - 1, 9 + bob), (cx - 1, 5 + bob)], col("grey3"))
    disc(d, cx - 1, 4 + bob, 1, col("red"))
    # front arm and fist
    ax = cx - 16 + punch
    ay = [32, 26, 30, 31][k] if attack else 28 + bob
    d.rectangle((ax + 4, ay, cx - 8, ay + 6), fill=col("gold2"))
    d.rounded_rectangle((ax - 2, ay - 2, ax + 6, ay + 8), 2, fill=col("grey2"))
    return outlined(img)


def draw_demonmother(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    hover = [0, -1, -2, -1][k] if not attack else [-1, -3, 0, -1][k]
    cx = 35
    # bat wings
    flap = [0, 2, 3, 1][k]
    wx, wy = cx + 3, 22 + hover
    d.polygon([(wx, wy), (wx + 14, wy - 14 + flap), (wx + 24, wy - 10 + flap), (wx + 20, wy - 4),
               (wx + 24, wy + 4), (wx + 16, wy + 2), (wx + 14, wy + 10), (wx + 4, wy + 12)],
              fill=col("purple2"))
    line(d, [(wx + 2, wy + 2), (wx + 14, wy - 14 + flap)], col("purple"))
    line(d, [(wx + 2, wy + 4), (wx + 20, wy - 4)], col("purple"))
    # long robe
    d.polygon([(cx - 6, 24 + hover), (cx + 7, 24 + hover), (cx + 12, 59), (cx - 11, 59)], fill=col("purple"))
    d.polygon([(cx + 3, 24 + hover), (cx + 7, 24 + hover), (cx + 12, 59), (cx + 5, 59)], fill=col("purple2"))
    line(d, [(cx - 10, 57), (cx + 11, 57)], col("magenta"))
    # hair and head
    d.polygon([(cx - 5, 10 + hover), (cx + 6, 10 + hover), (cx + 9, 34 + hover), (cx + 1, 30 + hover)],
              fill=col("ink"))
    disc(d, cx - 1, 16 + hover, 6, col("pink"))
    d.point((cx - 4, 15 + hover), fill=col("yellow"))
    d.point((cx - 5, 19 + hover), fill=col("red2"))
    # horns
    d.polygon([(cx - 4, 11 + hover), (cx - 9, 2 + hover), (cx - 1, 9 + hover)], fill=col("bone"))
    d.polygon([(cx + 3, 11 + hover), (cx + 6, 1 + hover), (cx + 6, 11 + hover)], fill=col("bone"))
    # arm and spell
    if not attack:
        hx, hy = cx - 9, 34 + hover
        line(d, [(cx - 3, 28 + hover), (hx, hy)], col("pink"), 2)
        disc(d, hx - 2, hy - 2, 2 + (k % 2), col("magenta"))
    else:
        hx, hy = [(cx - 6, 16), (cx - 8, 14), (cx - 14, 28), (cx - 12, 32)][k]
        line(d, [(cx - 3, 28 + hover), (hx, hy + hover)], col("pink"), 2)
        r = [3, 5, 4, 2][k]
        ox = hx - 4 - (12 if k == 2 else 0)
        disc(d, ox, hy + hover - 2, r, col("magenta"))
        disc(d, ox, hy + hover - 2, max(1, r - 2), col("pink"))
    return outlined(img)


def flame(d, cx, base, h, w, phase, outer="orange", inner="yellow"):
    sway = [0, 1, 0, -1][phase % 4]
    d.polygon([(cx - w, base), (cx - w // 2 + sway, base - h // 2), (cx + sway, base - h),
               (cx + w // 2 + sway, base - h // 2), (cx + w, base)], fill=col(outer))
    d.polygon([(cx - w // 2, base), (cx + sway, base - h // 2), (cx + w // 2, base)], fill=col(inner))


def draw_firegolem(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else [0, 1, 1, 0][k]
    cx = 35
    punch = [3, -2, -13, -6][k] if attack else 0
    # flames on head and shoulders
    flame(d, cx - 1, 12 + bob, 12, 6, i)
    flame(d, cx + 10, 22 + bob, 8, 4, i + 1)
    # legs
    for lx in (cx - 10, cx + 3):
        d.rectangle((lx, 45, lx + 8, 59), fill=col("stone3"))
    # back arm
    d.rounded_rectangle((cx + 10, 24 + bob, cx + 19, 46 + bob), 3, fill=col("stone3"))
    # rock body with lava cracks
    d.rounded_rectangle((cx - 13, 18 + bob, cx + 12, 48 + bob), 6, fill=col("stone2"))
    d.rounded_rectangle((cx + 4, 20 + bob, cx + 12, 46 + bob), 4, fill=col("stone3"))
    glow = "lava" if k % 2 == 0 else "yellow"
    line(d, [(cx - 8, 24 + bob), (cx - 3, 31 + bob), (cx - 6, 38 + bob), (cx - 1, 44 + bob)], col(glow))
    line(d, [(cx - 3, 31 + bob), (cx + 3, 30 + bob)], col(glow))
    line(d, [(cx - 10, 41 + bob), (cx - 6, 38 + bob)], col(glow))
    # head
    d.rounded_rectangle((cx - 8, 8 + bob, cx + 5, 20 + bob), 3, fill=col("stone2"))
    d.rectangle((cx - 7, 13 + bob, cx - 3, 14 + bob), fill=col("yellow"))
    # front arm with a burning fist
    ay = [30, 24, 29, 30][k] if attack else 27 + bob
    ax = cx - 17 + punch
    d.rectangle((ax + 4, ay, cx - 9, ay + 7), fill=col("stone3"))
    d.rounded_rectangle((ax - 3, ay - 2, ax + 6, ay + 9), 3, fill=col("stone2"))
    if attack and k >= 1:
        flame(d, ax + 1, ay - 1, 9, 4, i, "orange", "yellow")
    return outlined(img)


def draw_slime(i):
    img = canvas(48, 48)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    if not attack:
        w, h, x = [(16, 16, 24), (17, 15, 24), (18, 14, 24), (17, 15, 24)][k]
        ground = 44
    else:
        w, h, x, ground = [(19, 12, 25, 44), (14, 18, 20, 38), (15, 17, 17, 38), (20, 11, 22, 44)][k]
    box = (x - w, ground - h * 2, x + w, ground)
    d.ellipse(box, fill=col("slime"))
    d.rectangle((box[0], ground - 3, box[2], ground), fill=col("slime"))
    d.ellipse((x - w + 4, ground - h * 2 + 3, x - w + 10, ground - h * 2 + 8), fill=col("lime"))
    d.chord((box[0], ground - h, box[2], ground + h // 2), 0, 180, fill=col("slime2"))
    ey = ground - h - 2
    for ex in (x - 8, x - 1):
        d.rectangle((ex, ey, ex + 2, ey + 4), fill=OUT)
        d.point((ex, ey), fill=col("white"))
    return outlined(img)


def draw_goblin(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else WAIT_BOB[k]
    lean = [2, 0, -8, -3][k] if attack else 0
    cx = 34 + lean
    hx, hy = humanoid(d, cx, 59, bob, col("brown2"), col("brown"), col("brown2"), col("green"),
                      torso_h=10, head_r=7)
    line(d, [(cx - 6, 46 + bob), (cx + 6, 46 + bob)], col("gold2"))
    # big ears, nose, eyes, teeth
    d.polygon([(hx + 4, hy - 2), (hx + 14, hy - 7), (hx + 6, hy + 3)], fill=col("green"))
    d.polygon([(hx - 5, hy - 2), (hx - 13, hy - 6), (hx - 6, hy + 2)], fill=col("green"))
    d.polygon([(hx - 6, hy + 1), (hx - 10, hy + 3), (hx - 6, hy + 4)], fill=col("green2"))
    d.rectangle((hx - 4, hy - 2, hx - 2, hy - 1), fill=col("yellow"))
    d.point((hx - 4, hy - 1), fill=OUT)
    line(d, [(hx - 4, hy + 4), (hx + 1, hy + 4)], OUT)
    d.point((hx - 3, hy + 3), fill=col("white"))
    # dagger
    if attack:
        reach = [6, 2, -6, -2][k]
        ay = [36, 30, 37, 37][k]
        hx2 = cx - 8 + reach
    else:
        ay, hx2 = 40 + bob, cx - 8
    line(d, [(cx - 4, ay - 4), (hx2, ay)], col("green"), 2)
    d.polygon([(hx2 - 11, ay), (hx2 - 2, ay - 2), (hx2 - 2, ay + 2)], fill=col("grey1"))
    d.rectangle((hx2 - 2, ay - 3, hx2 - 1, ay + 3), fill=col("gold2"))
    return outlined(img)


def draw_wolf(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    fur, fur2, light = col("wolf"), col("wolf2"), col("grey1")
    breath = [0, 1, 1, 0][k] if not attack else 0
    # body offset and pose: crouch, leap, bite, recover
    dx, dy = ([(2, 4), (-2, -5), (-3, 0), (-1, 1)][k]) if attack else (0, 0)
    tail = [0, 1, 2, 1][k] if not attack else -2
    bx, by = 20 + dx, 36 + dy  # chest
    legs_stretch = attack and k == 1
    # far legs first, darker
    for lx, ly, far in ((bx + 24, by + 6, True), (bx + 4, by + 6, True),
                        (bx + 28, by + 6, False), (bx + 8, by + 6, False)):
        shade = fur2 if far else fur
        if legs_stretch:
            foot = (lx + (-8 if lx < bx + 16 else 8), min(58, ly + 14))
        else:
            foot = (lx + (1 if far else 0), 58)
        line(d, [(lx, ly), foot], shade, 3)
        d.rectangle((foot[0] - 2, foot[1] - 1, foot[0] + 1, foot[1]), fill=shade)
    # bushy tail hanging back
    d.polygon([(bx + 30, by - 6), (bx + 35, by - 4 + tail), (bx + 38, by + 4 + tail), (bx + 36, by + 10 + tail),
               (bx + 34, by + 4), (bx + 30, by + 2)], fill=fur)
    d.point((bx + 36, by + 8 + tail), fill=light)
    # body: deep chest, tucked belly
    d.polygon([(bx - 2, by - 10 + breath), (bx + 14, by - 9), (bx + 32, by - 7), (bx + 34, by + 2),
               (bx + 28, by + 8), (bx + 14, by + 6), (bx + 2, by + 10), (bx - 4, by + 2)], fill=fur)
    d.polygon([(bx - 3, by + 1), (bx + 2, by + 10), (bx + 12, by + 6), (bx + 6, by + 1)], fill=light)
    line(d, [(bx + 6, by - 9), (bx + 28, by - 7)], fur2)
    # head with ears, a long snout and a yellow eye
    hx, hy = bx - 4, by - 12 + (4 if attack and k == 0 else 0)
    d.polygon([(hx - 2, hy - 4), (hx + 8, hy - 6), (hx + 10, hy + 4), (hx + 2, hy + 8), (hx - 4, hy + 4)], fill=fur)
    d.polygon([(hx + 3, hy - 5), (hx + 5, hy - 13), (hx + 8, hy - 5)], fill=fur)
    d.polygon([(hx - 1, hy - 4), (hx + 1, hy - 11), (hx + 3, hy - 4)], fill=fur2)
    jaw = 4 if attack and k in (1, 2) else 0
    d.polygon([(hx - 2, hy - 2), (hx - 12, hy + 1), (hx - 12, hy + 3), (hx - 2, hy + 4)], fill=fur)
    d.rectangle((hx - 13, hy, hx - 11, hy + 2), fill=OUT)
    if jaw:
        d.polygon([(hx - 2, hy + 4), (hx - 11, hy + 4 + jaw), (hx - 11, hy + 6 + jaw), (hx, hy + 8)], fill=fur2)
        for tx in (hx - 10, hx - 7, hx - 4):
            d.point((tx, hy + 4), fill=col("white"))
        d.point((hx - 9, hy + 4 + jaw), fill=col("white"))
    else:
        line(d, [(hx - 10, hy + 4), (hx - 2, hy + 5)], fur2)
    d.rectangle((hx - 1, hy - 2, hx + 1, hy - 1), fill=col("yellow"))
    d.point((hx - 1, hy - 1), fill=OUT)
    return outlined(img)


def draw_skeleton(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    bob = 0 if attack else [0, 1, 0, 1][k]
    cx = 35
    bone, bone2 = col("bone"), col("bone2")
    # shield on the back arm
    d.ellipse((cx + 4, 28 + bob, cx + 18, 44 + bob), fill=col("brown"))
    d.ellipse((cx + 8, 32 + bob, cx + 14, 40 + bob), fill=col("grey2"))
    # legs, pelvis, spine and ribs
    for lx in (cx - 4, cx + 2):
        line(d, [(lx, 46), (lx, 58)], bone, 2)
        d.rectangle((lx - 2, 57, lx + 1, 59), fill=bone)
    d.rectangle((cx - 5, 43 + bob, cx + 4, 46 + bob), fill=bone)
    line(d, [(cx, 26 + bob), (cx, 44 + bob)], bone2, 2)
    for r in range(4):
        y = 28 + r * 4 + bob
        line(d, [(cx - 6, y), (cx + 6, y)], bone)
    # skull
    disc(d, cx - 1, 18 + bob, 7, bone)
    d.rectangle((cx - 5, 23 + bob, cx + 2, 26 + bob), fill=bone)
    d.rectangle((cx - 6, 16 + bob, cx - 3, 19 + bob), fill=OUT)
    d.rectangle((cx - 1, 16 + bob, cx + 2, 19 + bob), fill=OUT)
    d.point((cx - 5, 17 + bob), fill=col("red"))
    d.point((cx, 17 + bob), fill=col("red"))
    for t in range(3):
        d.point((cx - 4 + t * 2, 25 + bob), fill=OUT)
    # sword arm: raised, then the blow comes down in front
    if attack:
        hand = [(cx - 4, 20), (cx - 2, 12), (cx - 10, 30), (cx - 10, 34)][k]
        tip = [(cx - 2, 2), (cx + 6, 2), (cx - 26, 24), (cx - 24, 40)][k]
    else:
        hand = (cx - 8, 34 + bob)
        tip = (cx - 14, 14 + bob)
    line(d, [(cx - 2, 28 + bob), hand], bone, 2)
    line(d, [hand, tip], col("grey1"), 2)
    gx, gy = hand
    line(d, [(gx - 2, gy - 1), (gx + 2, gy + 1)], col("gold2"), 2)
    return outlined(img)


def draw_troll(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    attack = i >= 4
    k = i % 4
    breath = 0 if attack else [0, 1, 2, 1][k]
    cx = 34
    # legs
    d.rectangle((cx - 10, 46, cx - 2, 59), fill=col("troll2"))
    d.rectangle((cx + 3, 46, cx + 11, 59), fill=col("troll2"))
    # back arm
    d.rounded_rectangle((cx + 12, 24, cx + 20, 50), 3, fill=col("troll2"))
    # big belly body
    d.ellipse((cx - 16 - breath // 2, 16, cx + 16 + breath // 2, 52), fill=col("troll"))
    d.ellipse((cx - 10, 30, cx + 8, 50), fill=col("sand2"))
    d.rectangle((cx - 14, 44, cx + 14, 49), fill=col("brown"))
    # small head low between the shoulders
    disc(d, cx - 8, 16, 7, col("troll"))
    d.rectangle((cx - 13, 14, cx - 9, 16), fill=col("yellow"))
    d.point((cx - 13, 15), fill=OUT)
    d.polygon([(cx - 14, 18), (cx - 19, 20), (cx - 14, 21)], fill=col("troll2"))
    d.point((cx - 11, 21), fill=col("white"))
    d.point((cx - 8, 21), fill=col("white"))
    # club
    if attack:
        hand = [(cx - 10, 22), (cx - 6, 10), (cx - 18, 30), (cx - 16, 34)][k]
        end = [(cx + 2, 7), (cx + 12, 6), (cx - 28, 40), (cx - 27, 46)][k]
    else:
        hand = (cx - 16, 36 + breath // 2)
        end = (cx - 22, 10 + breath // 2)
    line(d, [(cx - 10, 28), hand], col("troll2"), 4)
    disc(d, hand[0], hand[1], 3, col("troll2"))
    line(d, [hand, end], col("brown"), 4)
    ex, ey = end
    disc(d, ex, ey, 5, col("brown3"))
    d.point((ex - 2, ey - 1), fill=col("brown2"))
    return outlined(img)


UNITS = {
    "valkyrie": (draw_valkyrie, 64),
    "archer": (draw_archer, 64),
    "coggolem": (draw_coggolem, 64),
    "demonmother": (draw_demonmother, 64),
    "firegolem": (draw_firegolem, 64),
    "slime": (draw_slime, 48),
    "goblin": (draw_goblin, 64),
    "wolf": (draw_wolf, 64),
    "skeleton": (draw_skeleton, 64),
    "troll": (draw_troll, 64),
}


def make_units(root):
    out = []
    for name, (fn, _) in UNITS.items():
        frames = [fn(i) for i in range(8)]
        out.append(save(sheet(frames, 4), root, "images/units/%s.png" % name))
    return out


# --------------------------------------------------------------------------------------------
# Damage effects, drawn on the target when a player stack's blow lands.

def effect_slash(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    # a bright crescent that sweeps across the target from top right to bottom left, then fades
    span = [50, 110, 170, 170][i]
    width = [3, 5, 4, 2][i]
    colr = [col("white"), col("white"), col("cyan"), col("sky")][i]
    d.arc((2, 18, 61, 50), 350 - span, 350, fill=colr, width=width)
    if i in (1, 2):
        d.arc((8, 22, 55, 46), 350 - span + 20, 340, fill=col("cyan"), width=1)
        for sx, sy in ((50, 20), (44, 16), (56, 26)):
            d.point((sx - i * 3, sy - i), fill=col("yellow"))
    img = img.rotate(35, resample=Image.NEAREST, center=(32, 32))
    return outlined(img, (40, 66, 140, 255)) if i < 3 else img


def effect_arrow(i):
    img = canvas(48, 48)
    d = ImageDraw.Draw(img)
    cy = 22
    if i == 0:
        line(d, [(2, cy), (18, cy)], col("brown3"))
        d.polygon([(22, cy), (17, cy - 2), (17, cy + 2)], fill=col("grey1"))
        line(d, [(2, cy - 2), (5, cy)], col("red"))
        line(d, [(2, cy + 2), (5, cy)], col("red"))
    else:
        line(d, [(6, cy), (22, cy)], col("brown3"))
        line(d, [(6, cy - 2), (9, cy)], col("red"))
        line(d, [(6, cy + 2), (9, cy)], col("red"))
        r = [0, 6, 10, 13][i]
        n = 8
        for j in range(n):
            a = math.pi * 2 * j / n + (0.3 if i == 2 else 0)
            x0, y0 = 24 + math.cos(a) * (r - 5), cy + math.sin(a) * (r - 5)
            x1, y1 = 24 + math.cos(a) * r, cy + math.sin(a) * r
            line(d, [(x0, y0), (x1, y1)], col("yellow" if i < 3 else "orange"), 2 if i < 3 else 1)
        if i == 1:
            disc(d, 24, cy, 3, col("white"))
    return outlined(img)


def effect_fire(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    rng = random.Random(100 + i)
    cx, cy = 32, 36
    if i < 4:
        r = [7, 14, 20, 23][i]
        disc(d, cx, cy, r, col("red"))
        disc(d, cx, cy - 2, int(r * 0.75), col("orange"))
        disc(d, cx, cy - 3, int(r * 0.45), col("yellow"))
        for j in range(6 + i * 2):
            a = rng.random() * math.pi * 2
            rr = r + rng.randint(1, 5)
            disc(d, cx + math.cos(a) * rr, cy + math.sin(a) * rr * 0.8, rng.randint(1, 2), col("orange"))
        if i >= 2:
            flame(d, cx - 8, cy - r + 6, 14, 5, i, "orange", "yellow")
            flame(d, cx + 9, cy - r + 8, 12, 4, i + 2, "orange", "yellow")
    else:
        # smoke that rises and thins
        lift = (i - 4) * 6
        for j in range(7):
            sx = cx + rng.randint(-14, 14)
            sy = cy - lift + rng.randint(-10, 10)
            disc(d, sx, sy, rng.randint(4, 7) - (i - 4) * 2, col("grey3" if i == 4 else "grey2"))
        for j in range(4):
            d.point((cx + rng.randint(-18, 18), cy - lift + rng.randint(-14, 8)), fill=col("orange"))
    return outlined(img, (90, 20, 20, 255))


def effect_hex(i):
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    cx, cy = 32, 34
    r = [8, 16, 22, 24][i]
    d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=col("magenta"), width=2 if i < 3 else 1)
    if i >= 1:
        rr = r - 5
        pts = [(cx + rr * math.cos(math.pi * 2 * j / 5 - math.pi / 2 + i * 0.4),
                cy + rr * math.sin(math.pi * 2 * j / 5 - math.pi / 2 + i * 0.4)) for j in range(5)]
        star = [pts[j * 2 % 5] for j in range(5)] + [pts[0]]
        line(d, star, col("pink" if i < 3 else "purple"), 1)
    if i < 3:
        disc(d, cx, cy, [5, 4, 2][i], col("pink"))
        disc(d, cx, cy, [3, 2, 1][i], col("white"))
    return outlined(img, (60, 20, 80, 255))


EFFECTS = [
    ("images/effects/slash.png", effect_slash, 4, 4),
    ("images/effects/arrow_hit.png", effect_arrow, 4, 4),
    ("images/effects/fire_burst.png", effect_fire, 6, 3),
    ("images/effects/hex.png", effect_hex, 4, 4),
]


def make_effects(root):
    out = []
    for rel, fn, count, columns in EFFECTS:
        out.append(save(sheet([fn(i) for i in range(count)], columns), root, rel))
    return out


# --------------------------------------------------------------------------------------------
# Walking characters for the world map: images/npc_sheet.png holds four characters of 16
# frames each (32 x 32), one per row: frames 1-4 walk down, 5-8 left, 9-12 right, 13-16 up.
# Row 1 is the elder, row 2 the hero (frames 17-32), row 3 the merchant, row 4 the young guard.

CHARACTERS = [
    dict(skin="skin", hair="white", tunic="purple", tunic2="purple2", legs="purple2",
         beard=True, crown=True, robe=True),
    dict(skin="skin", hair="brown", tunic="blue", tunic2="blue2", legs="brown2", cape="red"),
    dict(skin="skin2", hair="brown2", tunic="brown3", tunic2="brown", legs="brown2", hood="green2",
         robe=True),
    dict(skin="skin", hair="yellow", tunic="red", tunic2="red2", legs="grey3", cap="grey2"),
]


def walker(ch, facing, step):
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    bob = -1 if step in (1, 3) else 0
    skin, hair = col(ch["skin"]), col(ch["hair"])
    tunic, tunic2, legs = col(ch["tunic"]), col(ch["tunic2"]), col(ch["legs"])
    swing = {0: 0, 1: 1, 2: 0, 3: -1}[step]
    if facing in ("down", "up"):
        # cape behind (seen from the back it covers the body)
        if ch.get("cape") and facing == "down":
            d.rectangle((10, 17 + bob, 22, 25 + bob), fill=col(ch["cape"]))
        # legs
        ll = 1 if swing > 0 else 0
        rl = 1 if swing < 0 else 0
        d.rectangle((11, 25, 14, 30 - ll), fill=legs)
        d.rectangle((18, 25, 21, 30 - rl), fill=legs)
        # arms
        d.rectangle((8, 18 + bob + swing, 10, 24 + bob + swing), fill=tunic2)
        d.rectangle((22, 18 + bob - swing, 24, 24 + bob - swing), fill=tunic2)
        d.point((9, 24 + bob + swing), fill=skin)
        d.point((23, 24 + bob - swing), fill=skin)
        # body
        if ch.get("robe"):
            d.polygon([(11, 17 + bob), (21, 17 + bob), (23, 28), (9, 28)], fill=tunic)
        else:
            d.rectangle((10, 17 + bob, 22, 26 + bob), fill=tunic)
        d.rectangle((10, 24 + bob, 22, 25 + bob), fill=col("brown2"))
        if ch.get("cape") and facing == "up":
            d.polygon([(10, 17 + bob), (22, 17 + bob), (23, 27 + bob), (9, 27 + bob)], fill=col(ch["cape"]))
        # head
        hy = 10 + bob
        disc(d, 16, hy, 7, skin)
        if facing == "down":
            d.chord((9, hy - 7, 23, hy + 3), 180, 360, fill=hair)
            d.rectangle((9, hy - 3, 10, hy + 2), fill=hair)
            d.rectangle((22, hy - 3, 23, hy + 2), fill=hair)
            d.rectangle((13, hy + 1, 13, hy + 2), fill=OUT)
            d.rectangle((19, hy + 1, 19, hy + 2), fill=OUT)
            if ch.get("beard"):
                d.polygon([(11, hy + 3), (21, hy + 3), (16, hy + 10)], fill=hair)
        else:
            disc(d, 16, hy, 7, hair)
        if ch.get("hood"):
            d.chord((8, hy - 8, 24, hy + 6), 180, 360, fill=col(ch["hood"]))
            if facing == "up":
                disc(d, 16, hy, 7, col(ch["hood"]))
            else:
                d.rectangle((8, hy - 2, 10, hy + 5), fill=col(ch["hood"]))
                d.rectangle((22, hy - 2, 24, hy + 5), fill=col(ch["hood"]))
        if ch.get("cap"):
            d.chord((9, hy - 8, 23, hy + 2), 180, 360, fill=col(ch["cap"]))
        if ch.get("crown"):
            d.polygon([(11, hy - 5), (11, hy - 10), (13, hy - 7), (16, hy - 11), (19, hy - 7),
                       (21, hy - 10), (21, hy - 5)], fill=col("gold"))
    else:
        # drawn facing left; "right" is its mirror image
        if ch.get("cape"):
            d.polygon([(17, 17 + bob), (22, 17 + bob), (24, 27 + bob), (18, 27 + bob)], fill=col(ch["cape"]))
        spread = 3 if step in (1, 3) else 0
        d.rectangle((13 - spread, 25, 16 - spread, 30), fill=legs)
        d.rectangle((16 + spread, 25, 19 + spread, 30), fill=legs)
        if ch.get("robe"):
            d.polygon([(12, 17 + bob), (20, 17 + bob), (22, 28), (10, 28)], fill=tunic)
        else:
            d.rectangle((11, 17 + bob, 20, 26 + bob), fill=tunic)
        d.rectangle((11, 24 + bob, 20, 25 + bob), fill=col("brown2"))
        ax = 15 + [0, -2, 0, 2][step]
        d.rectangle((ax, 18 + bob, ax + 2, 24 + bob), fill=tunic2)
        d.point((ax + 1, 24 + bob), fill=skin)
        hy = 10 + bob
        disc(d, 15, hy, 7, skin)
        d.chord((8, hy - 7, 22, hy + 3), 180, 360, fill=hair)
        d.rectangle((15, hy - 4, 22, hy + 3), fill=hair)
        d.rectangle((11, hy + 1, 11, hy + 2), fill=OUT)
        d.point((8, hy + 2), fill=col(ch["skin"]))
        if ch.get("beard"):
            d.polygon([(9, hy + 3), (16, hy + 3), (12, hy + 10)], fill=hair)
        if ch.get("hood"):
            d.chord((7, hy - 8, 23, hy + 6), 180, 360, fill=col(ch["hood"]))
            d.rectangle((16, hy - 2, 23, hy + 5), fill=col(ch["hood"]))
        if ch.get("cap"):
            d.chord((8, hy - 8, 22, hy + 2), 180, 360, fill=col(ch["cap"]))
        if ch.get("crown"):
            d.polygon([(10, hy - 5), (10, hy - 10), (12, hy - 7), (15, hy - 11), (18, hy - 7),
                       (20, hy - 10), (20, hy - 5)], fill=col("gold"))
    img = outlined(img)
    if facing == "right":
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    return img


def make_npc_sheet(root):
    frames = []
    for ch in CHARACTERS:
        for facing in ("down", "left", "right", "up"):
            for step in range(4):
                frames.append(walker(ch, facing, step))
    return [save(sheet(frames, 16), root, "images/npc_sheet.png")]


def make_statue(root):
    """A 64 x 64 single-frame NPC: a stone statue of a knight on a plinth."""
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    s, s2, s3 = col("stone"), col("stone2"), col("stone3")
    d.rectangle((14, 48, 50, 60), fill=s2)
    d.rectangle((14, 48, 50, 50), fill=s)
    d.rectangle((40, 50, 50, 60), fill=s3)
    hx, hy = humanoid(d, 32, 47, 0, s2, s, s2, s, torso_h=14, head_r=6)
    d.chord((hx - 6, hy - 7, hx + 6, hy + 3), 180, 360, fill=s2)
    line(d, [(22, 4), (22, 46)], s3, 2)
    d.polygon([(22, 0), (19, 7), (25, 7)], fill=s)
    d.ellipse((36, 24, 48, 40), fill=s2)
    line(d, [(42, 26), (42, 38)], s)
    return [save(outlined(img), root, "images/statue.png")]


# --------------------------------------------------------------------------------------------
# Screens and controls

def rounded_button(w, h, base, dark, light, radius=6):
    img = canvas(w, h)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius, fill=OUT)
    d.rounded_rectangle((1, 1, w - 2, h - 2), radius - 1, fill=dark)
    d.rounded_rectangle((1, 1, w - 2, h - 5), radius - 1, fill=base)
    d.rounded_rectangle((3, 3, w - 4, h // 2 - 2), max(1, radius - 3), fill=light)
    d.rectangle((4, h // 2 - 3, w - 5, h - 7), fill=base)
    for x in (4, w - 5):
        d.point((x, h - 5), fill=col("gold"))
    return img


def make_buttons(root):
    out = []
    out.append(save(rounded_button(96, 32, col("blue2"), (24, 36, 90, 255), col("blue")),
                    root, "images/blue_button.png"))
    out.append(save(rounded_button(96, 32, col("green3"), (18, 48, 30, 255), col("green2")),
                    root, "images/green_button.png"))
    return out


def make_invisible(root):
    return [save(canvas(32, 32), root, "images/invisible.png")]


def star(d, cx, cy, r_out, r_in, fill, rot=-math.pi / 2):
    pts = []
    for j in range(10):
        r = r_out if j % 2 == 0 else r_in
        a = rot + math.pi * j / 5
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d.polygon(pts, fill=fill)


def make_star(root):
    img = canvas(16, 16)
    d = ImageDraw.Draw(img)
    star(d, 7.5, 8.3, 7, 3, col("gold"))
    star(d, 7.5, 8.3, 4, 2, col("yellow"))
    return [save(outlined(img), root, "images/star_icon.png")]


def heart_shape(d, x, y, s, fill):
    """A heart s units wide with its top-left corner at (x, y)."""
    r = s / 4
    d.ellipse((x, y, x + 2 * r, y + 2 * r), fill=fill)
    d.ellipse((x + 2 * r, y, x + 4 * r, y + 2 * r), fill=fill)
    d.polygon([(x + 0.2, y + r + 1), (x + s - 0.2, y + r + 1), (x + s / 2, y + s * 0.92)], fill=fill)


def make_heart(root):
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    heart_shape(d, 3, 4, 25, col("red"))
    d.polygon([(16, 28), (27, 13), (27, 16)], fill=col("red2"))
    d.ellipse((7, 7, 11, 11), fill=col("pink"))
    d.point((8, 8), fill=col("white"))
    return [save(outlined(img), root, "images/heart.png")]


def make_timebars(root):
    out = []
    for rel, base, light in (("images/pixel_timebar_full.png", "yellow", "white"),
                             ("images/pixel_timebar.png", "sky", "cyan")):
        img = canvas(50, 6)
        d = ImageDraw.Draw(img)
        d.rectangle((0, 0, 49, 5), fill=OUT)
        d.rectangle((1, 1, 48, 4), fill=col(base))
        d.line((1, 1, 48, 1), fill=col(light))
        d.line((1, 4, 48, 4), fill=col("gold2" if base == "yellow" else "blue"))
        out.append(save(img, root, rel))
    return out


def round_badge(size, base, dark):
    img = canvas(size, size)
    d = ImageDraw.Draw(img)
    c = size / 2 - 0.5
    r = size / 2 - 1
    d.ellipse((c - r, c - r, c + r, c + r), fill=OUT)
    d.ellipse((c - r + 2, c - r + 2, c + r - 2, c + r - 2), fill=col("gold2"))
    d.ellipse((c - r + 4, c - r + 4, c + r - 4, c + r - 4), fill=dark)
    d.ellipse((c - r + 5, c - r + 4, c + r - 5, c + r - 7), fill=base)
    return img, d


def icon_sword(d, cx, cy, s, angle=-45):
    """A sword of length s centred on (cx, cy), point up-left."""
    a = math.radians(angle - 90)
    ux, uy = math.cos(a), math.sin(a)
    px, py = -uy, ux
    tip = (cx + ux * s / 2, cy + uy * s / 2)
    hilt = (cx - ux * s / 5, cy - uy * s / 5)
    w = s / 14
    blade = [(hilt[0] + px * w, hilt[1] + py * w), (tip[0] + px * w * 0.3, tip[1] + py * w * 0.3),
             (tip[0] + ux * w, tip[1] + uy * w), (tip[0] - px * w * 0.3, tip[1] - py * w * 0.3),
             (hilt[0] - px * w, hilt[1] - py * w)]
    d.polygon(blade, fill=col("grey1"))
    line(d, [(hilt[0] + px * w * 0.2 + ux, hilt[1] + py * w * 0.2 + uy),
             (tip[0] + px * w * 0.1, tip[1] + py * w * 0.1)], col("white"))
    g = s / 6
    line(d, [(hilt[0] + px * g, hilt[1] + py * g), (hilt[0] - px * g, hilt[1] - py * g)], col("gold"), 3)
    end = (cx - ux * s / 2, cy - uy * s / 2)
    line(d, [hilt, end], col("brown"), 3)
    disc(d, end[0], end[1], 2, col("gold"))


def icon_shield(d, cx, cy, s, base="blue", trim="gold"):
    w, h = s * 0.8, s
    x0, y0 = cx - w / 2, cy - h / 2
    d.polygon([(x0, y0), (x0 + w, y0), (x0 + w, y0 + h * 0.45), (cx, y0 + h), (x0, y0 + h * 0.45)],
              fill=col(trim))
    m = max(2, s / 10)
    d.polygon([(x0 + m, y0 + m), (x0 + w - m, y0 + m), (x0 + w - m, y0 + h * 0.45), (cx, y0 + h - m * 1.6),
               (x0 + m, y0 + h * 0.45)], fill=col(base))
    line(d, [(cx, y0 + m), (cx, y0 + h - m * 1.6)], col(trim), max(1, int(s / 12)))
    line(d, [(x0 + m, y0 + h * 0.35), (x0 + w - m, y0 + h * 0.35)], col(trim), max(1, int(s / 12)))


def icon_potion(d, cx, cy, s):
    r = s * 0.32
    d.rectangle((cx - s * 0.1, cy - s * 0.45, cx + s * 0.1, cy - s * 0.15), fill=col("grey1"))
    d.rectangle((cx - s * 0.14, cy - s * 0.5, cx + s * 0.14, cy - s * 0.42), fill=col("brown"))
    disc(d, cx, cy + s * 0.12, r, col("grey1"))
    disc(d, cx, cy + s * 0.12, r - 2, col("red"))
    d.chord((cx - r + 2, cy + s * 0.12 - r + 2, cx + r - 2, cy + s * 0.12 + r - 2), 200, 340, fill=col("grey1"))
    disc(d, cx - r * 0.4, cy + s * 0.05, 2, col("pink"))


def make_action_buttons(root):
    out = []
    img, d = round_badge(64, col("red"), col("red2"))
    icon_sword(d, 32, 32, 40)
    out.append(save(outlined(img), root, "images/arrow_button.png"))
    img, d = round_badge(64, col("blue"), col("blue2"))
    icon_shield(d, 32, 32, 30)
    out.append(save(outlined(img), root, "images/defend_button.png"))
    img, d = round_badge(64, col("green"), col("green2"))
    icon_potion(d, 32, 32, 34)
    out.append(save(outlined(img), root, "images/item_button.png"))
    return out


def faction_tab(portrait, base, dark):
    """A light badge with the faction's figure, so the tab's black label reads on it."""
    img = canvas(64, 64)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, 63, 63), 8, fill=OUT)
    d.rounded_rectangle((1, 1, 62, 62), 7, fill=col("gold2"))
    d.rounded_rectangle((3, 3, 60, 60), 6, fill=col("sand"))
    d.rounded_rectangle((6, 6, 57, 44), 5, fill=col(dark))
    d.rounded_rectangle((7, 7, 56, 41), 4, fill=col(base))
    fig = portrait.crop((8, 0, 60, 40))
    img.alpha_composite(fig, (6, 4))
    d = ImageDraw.Draw(img)
    d.rectangle((3, 45, 60, 60), fill=col("sand"))
    d.line((6, 45, 57, 45), fill=col("sand2"))
    return img


def make_faction_tabs(root):
    return [
        save(faction_tab(draw_valkyrie(0), "sky", "blue"), root, "images/fighter.png"),
        save(faction_tab(draw_archer(0), "lime", "green2"), root, "images/archer.png"),
        save(faction_tab(draw_coggolem(0), "orange", "orange2"), root, "images/mage.png"),
    ]


def make_menu_icons(root):
    out = []
    # Army: two crossed swords
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    icon_sword(d, 16, 16, 26, -45)
    icon_sword(d, 16, 16, 26, 45)
    out.append(save(outlined(img), root, "images/army_icon.png"))
    # Player: a head and shoulders with a crown
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    d.chord((5, 18, 27, 40), 180, 360, fill=col("blue"))
    disc(d, 16, 14, 7, col("skin"))
    d.chord((9, 6, 23, 18), 180, 360, fill=col("brown"))
    d.polygon([(10, 8), (10, 2), (13, 5), (16, 1), (19, 5), (22, 2), (22, 8)], fill=col("gold"))
    d.point((13, 15), fill=OUT)
    d.point((19, 15), fill=OUT)
    out.append(save(outlined(img), root, "images/status_icon.png"))
    # Inventory: a leather bag
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    d.ellipse((4, 10, 28, 30), fill=col("brown"))
    d.rectangle((11, 6, 21, 12), fill=col("brown"))
    d.rectangle((10, 10, 22, 12), fill=col("gold"))
    d.ellipse((7, 14, 12, 19), fill=col("brown3"))
    d.chord((4, 10, 28, 30), 0, 180, fill=col("brown2"))
    out.append(save(outlined(img), root, "images/inventory_icon.png"))
    # Settings: a gear
    img = canvas(32, 32)
    d = ImageDraw.Draw(img)
    cog(d, 16, 16, 13, 4, 0.2, col("grey2"), col("grey1"))
    disc(d, 16, 16, 3, col("grey3"))
    out.append(save(outlined(img), root, "images/settings_icon.png"))
    return out


def make_world_controls(root):
    out = []
    # "!" bubble over the hero
    img = canvas(16, 16)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((1, 0, 14, 11), 4, fill=col("white"))
    d.polygon([(4, 10), (8, 10), (4, 14)], fill=col("white"))
    d.rectangle((7, 2, 8, 6), fill=col("red"))
    d.rectangle((7, 8, 8, 9), fill=col("red"))
    out.append(save(outlined(img), root, "images/action_notification.png"))
    # direction pad
    img = canvas(60, 60)
    d = ImageDraw.Draw(img)
    for box in ((20, 1, 39, 58), (1, 20, 58, 39)):
        d.rounded_rectangle(box, 4, fill=col("grey3"))
    for box in ((22, 3, 37, 56), (3, 22, 56, 37)):
        d.rounded_rectangle(box, 3, fill=col("grey2"))
    disc(d, 29.5, 29.5, 5, col("grey3"))
    arrow = col("white")
    d.polygon([(29.5, 6), (24, 14), (35, 14)], fill=arrow)
    d.polygon([(29.5, 53), (24, 45), (35, 45)], fill=arrow)
    d.polygon([(6, 29.5), (14, 24), (14, 35)], fill=arrow)
    d.polygon([(53, 29.5), (45, 24), (45, 35)], fill=arrow)
    out.append(save(outlined(img), root, "images/dpad.png"))
    # "A" action button
    img, d = round_badge(48, col("red"), col("red2"))
    pixel_text(d, 24 - pixel_text_width("A", 3) // 2, 13, "A", col("white"), 3)
    out.append(save(outlined(img), root, "images/action_button.png"))
    # menu button: a light scroll, tinted white by the world scene
    img, d = round_badge(48, col("brown3"), col("brown"))
    for y in (15, 22, 29):
        d.rounded_rectangle((14, y, 33, y + 3), 1, fill=col("white"))
    out.append(save(outlined(img), root, "images/menu_button.png"))
    return out


def make_menu_background(root):
    img = canvas(480, 320)
    d = ImageDraw.Draw(img)
    for y in range(320):
        t = y / 319
        c = tuple(int(a + (b - a) * t) for a, b in zip(C["night2"], C["night"])) + (255,)
        d.line((0, y, 479, y), fill=c)
    d.rectangle((0, 0, 479, 319), outline=OUT, width=2)
    d.rectangle((2, 2, 477, 317), outline=col("gold2"), width=2)
    d.rectangle((4, 4, 475, 315), outline=col("night3"), width=1)
    for x, y in ((6, 6), (466, 6), (6, 306), (466, 306)):
        d.rectangle((x, y, x + 7, y + 7), fill=col("gold2"))
        d.rectangle((x + 2, y + 2, x + 5, y + 5), fill=col("gold"))
    return [save(img, root, "images/menu_background.png")]


def make_battle_strip(root):
    img = canvas(480, 32)
    d = ImageDraw.Draw(img)
    rng = random.Random(7)
    for y in range(14):
        t = y / 13
        c = tuple(int(a + (b - a) * t) for a, b in zip(C["night"], C["night3"])) + (255,)
        d.line((0, y, 479, y), fill=c)
    # distant hills
    for x in range(480):
        h = 6 + 3 * math.sin(x / 23.0) + 2 * math.sin(x / 7.3 + 1)
        d.line((x, 14 - int(h), x, 14), fill=col("green3"))
    d.rectangle((0, 14, 479, 31), fill=col("green"))
    d.rectangle((0, 28, 479, 31), fill=col("green2"))
    d.line((0, 31, 479, 31), fill=col("green3"))
    for _ in range(90):
        x = rng.randrange(480)
        y = rng.randrange(16, 29)
        d.line((x, y, x, y - 2), fill=col("lime"))
        d.point((x + 1, y - 1), fill=col("lime"))
    for _ in range(18):
        x = rng.randrange(480)
        y = rng.randrange(17, 28)
        d.point((x, y), fill=col(rng.choice(["yellow", "pink", "white"])))
    return [save(img, root, "images/grass_battle_bg.png")]


def make_logo(root):
    img = canvas(256, 64)
    # a sword lies behind the letters, point to the right
    sword = canvas(256, 64)
    d = ImageDraw.Draw(sword)
    d.polygon([(42, 30), (236, 30), (250, 33), (236, 37), (42, 37)], fill=col("grey1"))
    d.line((44, 33, 238, 33), fill=col("white"))
    d.line((44, 36, 236, 36), fill=col("grey2"))
    d.rectangle((36, 20, 41, 47), fill=col("gold"))
    d.rectangle((39, 20, 41, 47), fill=col("gold2"))
    d.rectangle((18, 30, 35, 37), fill=col("brown"))
    for x in range(20, 35, 4):
        d.line((x, 30, x + 2, 37), fill=col("brown2"))
    disc(d, 14, 33.5, 4, col("gold"))
    d.point((13, 32), fill=col("yellow"))
    img.alpha_composite(outlined(sword))
    text = "GALE"
    scale = 7
    w = pixel_text_width(text, scale, 1)
    x = 128 - w // 2 + 6
    y = 32 - 49 // 2
    shadow = canvas(256, 64)
    pixel_text(ImageDraw.Draw(shadow), x + 3, y + 3, text, col("ink"), scale)
    img.alpha_composite(shadow)
    letters = canvas(256, 64)
    ld = ImageDraw.Draw(letters)
    pixel_text(ld, x, y, text, col("gold"), scale)
    px = letters.load()
    for yy in range(64):
        for xx in range(256):
            if px[xx, yy][3]:
                t = (yy - y) / 49
                if yy == 0 or px[xx, yy - 1][3] == 0 and t < 0.99:
                    px[xx, yy] = col("white")
                elif t < 0.3:
                    px[xx, yy] = col("yellow")
                elif t > 0.72:
                    px[xx, yy] = col("orange2")
    letters = outlined(outlined(letters, OUT), OUT)
    img.alpha_composite(letters)
    return [save(img, root, "images/logo.png")]


def value_noise(w, h, cell, seed):
    rng = random.Random(seed)
    gw, gh = w // cell + 2, h // cell + 2
    grid = [[rng.random() for _ in range(gw)] for _ in range(gh)]

    def at(x, y):
        gx, gy = x / cell, y / cell
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        a = grid[iy][ix] + (grid[iy][ix + 1] - grid[iy][ix]) * fx
        b = grid[iy + 1][ix] + (grid[iy + 1][ix + 1] - grid[iy + 1][ix]) * fx
        return a + (b - a) * fy
    return at


def make_title_background(root):
    """The title screen: a hand-drawn world map on the sea, dimmed a little in the middle."""
    W, H = 480, 320
    img = canvas(W, H)
    px = img.load()
    n1 = value_noise(W, H, 64, 11)
    n2 = value_noise(W, H, 24, 12)
    n3 = value_noise(W, H, 8, 13)
    heights = {}
    for y in range(H):
        for x in range(W):
            dx = (x - W / 2) / (W / 2)
            dy = (y - H / 2) / (H / 2)
            fall = 0.55 * (dx * dx + dy * dy)
            v = n1(x, y) * 0.6 + n2(x, y) * 0.3 + n3(x, y) * 0.1 - fall + 0.05
            heights[x, y] = v
            if v < 0.18:
                c = C["water2"]
            elif v < 0.26:
                c = C["water"]
            elif v < 0.29:
                c = C["sand"]
            elif v < 0.45:
                c = C["green"]
            elif v < 0.55:
                c = C["green2"]
            else:
                c = C["stone2"]
            px[x, y] = c + (255,)
    d = ImageDraw.Draw(img)
    rng = random.Random(14)
    # wave marks on the sea, trees in the forests, peaks on the high ground
    for _ in range(160):
        x, y = rng.randrange(4, W - 8), rng.randrange(4, H - 4)
        if heights[x, y] < 0.16 and heights[x + 4, y] < 0.16:
            d.line((x, y, x + 1, y - 1), fill=col("water3"))
            d.line((x + 2, y - 1, x + 3, y), fill=col("water3"))
    for _ in range(900):
        x, y = rng.randrange(4, W - 4), rng.randrange(6, H - 4)
        v = heights[x, y]
        if 0.45 <= v < 0.55:
            d.polygon([(x, y - 5), (x - 3, y + 1), (x + 3, y + 1)], fill=col("green3"))
            d.point((x, y + 2), fill=col("brown2"))
    for gy in range(10, H - 4, 7):
        for gx in range(8, W - 8, 9):
            x, y = gx + rng.randint(-2, 2), gy + rng.randint(-2, 2)
            if heights[x, y] < 0.57:
                continue
            d.polygon([(x, y - 8), (x - 7, y + 2), (x + 7, y + 2)], fill=col("stone3"))
            d.polygon([(x, y - 8), (x - 7, y + 2), (x, y + 2)], fill=col("stone"))
            if heights[x, y] >= 0.62:
                d.polygon([(x, y - 8), (x - 2, y - 5), (x + 2, y - 5)], fill=col("white"))
    # a castle and villages on the green, joined by a dotted road
    places = []
    for _ in range(2000):
        x, y = rng.randrange(30, W - 30), rng.randrange(30, H - 30)
        inside = 80 < x < 400 and 80 < y < 246
        if 0.31 < heights[x, y] < 0.44 and not inside and \
                all(abs(x - a) + abs(y - b) > 70 for a, b in places):
            places.append((x, y))
        if len(places) == 5:
            break
    for (a, b), (c2, e) in zip(places, places[1:]):
        steps = int(math.hypot(c2 - a, e - b) / 4)
        for s in range(1, steps):
            t = s / steps
            d.point((a + (c2 - a) * t, b + (e - b) * t), fill=col("brown2"))
    for j, (x, y) in enumerate(places):
        if j == 0:
            d.rectangle((x - 8, y - 6, x + 8, y + 4), fill=col("grey1"))
            for tx in (x - 10, x + 6):
                d.rectangle((tx, y - 12, tx + 4, y + 4), fill=col("grey1"))
                d.polygon([(tx - 1, y - 12), (tx + 2, y - 17), (tx + 5, y - 12)], fill=col("red"))
            d.rectangle((x - 2, y - 1, x + 1, y + 4), fill=col("brown2"))
        else:
            for hx in (x - 5, x + 2):
                d.rectangle((hx, y - 3, hx + 5, y + 2), fill=col("sand"))
                d.polygon([(hx - 1, y - 3), (hx + 2, y - 7), (hx + 6, y - 3)], fill=col("red2"))
    # dim the middle, where the logo and the button stand
    shade = canvas(W, H)
    sd = ImageDraw.Draw(shade)
    for j in range(6):
        sd.rounded_rectangle((96 - j * 4, 92 - j * 3, 384 + j * 4, 236 + j * 3), 18, fill=(20, 16, 40, 22))
    img.alpha_composite(shade)
    # parchment frame
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, W - 1, H - 1), outline=OUT, width=2)
    d.rectangle((2, 2, W - 3, H - 3), outline=col("gold2"), width=2)
    return [save(img, root, "images/Map2.sm.png")]


# --------------------------------------------------------------------------------------------
# Tilesets: 256 x 256 images of 8 x 8 tiles of 32 x 32, ids counted from 0 row by row.
# Ground textures wrap at the tile edges, so a field of one tile shows no seams; objects stand
# on the ground texture they are usually placed on. tools/tiles.md lists the ids.

T = 32


def tile(fill=None):
    img = canvas(T, T, fill if fill else (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def wrap_draw(d, fn):
    """Calls fn(dx, dy) at the nine offsets, so details that cross an edge reappear opposite."""
    for dy in (-T, 0, T):
        for dx in (-T, 0, T):
            fn(dx, dy)


def speckle(d, rng, n, colours, size=1):
    for _ in range(n):
        x, y = rng.randrange(T), rng.randrange(T)
        c = col(rng.choice(colours))
        wrap_draw(d, lambda dx, dy: d.rectangle((x + dx, y + dy, x + dx + size - 1, y + dy + size - 1),
                                                 fill=c))


def tuft(d, x, y, c):
    wrap_draw(d, lambda dx, dy: (d.point((x + dx, y + dy), fill=c), d.point((x + dx - 1, y + dy - 1), fill=c),
                                 d.point((x + dx + 1, y + dy - 1), fill=c)))


def grass(seed=1, base="green", light="lime", dark="green2", tufts=10):
    img, d = tile(col(base))
    rng = random.Random(seed)
    speckle(d, rng, 24, [dark])
    for _ in range(tufts):
        tuft(d, rng.randrange(T), rng.randrange(T), col(light))
    return img, d


def water(phase=0, seed=5):
    img, d = tile(col("water"))
    rng = random.Random(seed)
    for j in range(6):
        x = (rng.randrange(T) + phase * 2) % T
        y = rng.randrange(T)
        wrap_draw(d, lambda dx, dy: d.line((x + dx, y + dy, x + dx + 4, y + dy), fill=col("water3")))
        wrap_draw(d, lambda dx, dy: d.line((x + dx + 1, y + dy + 1, x + dx + 3, y + dy + 1),
                                           fill=col("water2")))
    return img, d


def road():
    img, d = tile(col("sand2"))
    rng = random.Random(3)
    speckle(d, rng, 30, ["sand", "brown3"])
    speckle(d, rng, 8, ["brown"], 2)
    return img, d


def flagstones(base="stone", mortar="stone2", light=None, seed=4, size=16):
    img, d = tile(col(mortar))
    rng = random.Random(seed)
    for r in range(T // (size // 2)):
        y0 = r * (size // 2)
        off = (size // 2) if r % 2 else 0
        for c in range(-1, T // size + 1):
            x0 = c * size + off
            shade = col(base) if rng.random() > 0.3 else col(light or base)
            d.rectangle((x0 + 1, y0 + 1, x0 + size - 1, y0 + size // 2 - 1), fill=shade)
    return img, d


def planks(base="brown3", dark="brown", vertical=False):
    img, d = tile(col(base))
    for j in range(4):
        p = j * 8
        if vertical:
            d.line((p, 0, p, T - 1), fill=col(dark))
        else:
            d.line((0, p, T - 1, p), fill=col(dark))
    rng = random.Random(9)
    for j in range(4):
        p = j * 8 + 4
        q = rng.randrange(T)
        if vertical:
            d.line((p, q, p, q + 3), fill=col(dark))
        else:
            d.line((q, p, q + 3, p), fill=col(dark))
    return img, d


def on(base_fn, figure):
    img, d = base_fn()
    fig = canvas(T, T)
    figure(ImageDraw.Draw(fig))
    img.alpha_composite(outlined(fig))
    return img


def tree_fig(d, crown="green2", light="green", trunk="brown"):
    d.rectangle((13, 20, 18, 30), fill=col(trunk))
    disc(d, 15.5, 13, 12, col(crown))
    disc(d, 11, 10, 6, col(light))
    disc(d, 20, 16, 5, col(crown))
    d.point((10, 8), fill=col("lime"))
    d.point((19, 12), fill=col("lime"))


def pine_fig(d):
    d.rectangle((14, 24, 17, 30), fill=col("brown"))
    for j, (y, w) in enumerate(((4, 5), (10, 9), (16, 12))):
        d.polygon([(15.5, y - 3), (15.5 - w, y + 9), (15.5 + w, y + 9)], fill=col("green3"))
        d.polygon([(15.5, y - 3), (15.5 - w, y + 9), (15.5, y + 9)], fill=col("green2"))


def rock_fig(d):
    d.polygon([(5, 28), (3, 18), (10, 8), (22, 6), (29, 16), (28, 28)], fill=col("stone2"))
    d.polygon([(5, 28), (3, 18), (10, 8), (15, 14), (14, 28)], fill=col("stone"))
    d.line((15, 14, 22, 20), fill=col("stone3"))


def bush_fig(d):
    for cx, cy, r in ((10, 20, 8), (21, 20, 8), (15.5, 14, 8)):
        disc(d, cx, cy, r, col("green2"))
    disc(d, 12, 12, 3, col("green"))
    for x, y in ((9, 18), (20, 15), (16, 22)):
        d.point((x, y), fill=col("red"))


def sign_fig(d):
    d.rectangle((14, 14, 17, 30), fill=col("brown"))
    d.rectangle((5, 5, 26, 16), fill=col("brown3"))
    d.line((8, 9, 22, 9), fill=col("brown2"))
    d.line((8, 12, 19, 12), fill=col("brown2"))


def marker(base_fn, draw):
    img, d = base_fn()
    fig = canvas(T, T)
    draw(ImageDraw.Draw(fig))
    img.alpha_composite(outlined(fig))
    return img


def shore(side):
    """Water with a strip of beach and grass along the named sides ('n', 's', 'w', 'e') or a
    single corner of grass ('inw', 'ine', 'isw', 'ise')."""
    img, d = water(0, 6)
    g, _ = grass(2)
    mask = canvas(T, T)
    md = ImageDraw.Draw(mask)
    band = 9
    if side.startswith("i"):
        cx = 0 if "w" in side else T - 1
        cy = 0 if side[1] == "n" else T - 1
        md.ellipse((cx - band - 1, cy - band - 1, cx + band + 1, cy + band + 1), fill=(255, 255, 255, 255))
    else:
        if "n" in side:
            md.rectangle((0, 0, T - 1, band), fill=(255, 255, 255, 255))
        if "s" in side:
            md.rectangle((0, T - 1 - band, T - 1, T - 1), fill=(255, 255, 255, 255))
        if "w" in side:
            md.rectangle((0, 0, band, T - 1), fill=(255, 255, 255, 255))
        if "e" in side:
            md.rectangle((T - 1 - band, 0, T - 1, T - 1), fill=(255, 255, 255, 255))
    # sand rim one to two pixels wide around the grass
    rim = canvas(T, T)
    mpx, rpx = mask.load(), rim.load()
    for y in range(T):
        for x in range(T):
            if mpx[x, y][3]:
                continue
            near = any(0 <= x + dx < T and 0 <= y + dy < T and mpx[x + dx, y + dy][3]
                       for dx in (-2, -1, 0, 1, 2) for dy in (-2, -1, 0, 1, 2))
            if near:
                rpx[x, y] = col("sand")
    img.alpha_composite(rim)
    img.paste(g, (0, 0), mask)
    return img


def make_basic_tileset(root):
    tiles = [None] * 64
    tiles[0] = grass(1)[0]
    tiles[1] = grass(2, "meadow", "green", "green2", 8)[0]
    fl, fd = grass(3)
    rng = random.Random(30)
    for _ in range(7):
        x, y = rng.randrange(T), rng.randrange(T)
        c = col(rng.choice(["yellow", "pink", "white", "red"]))
        wrap_draw(fd, lambda dx, dy: (fd.point((x + dx, y + dy), fill=c),
                                      fd.point((x + dx - 1, y + dy), fill=c), fd.point((x + dx + 1, y + dy), fill=c),
                                      fd.point((x + dx, y + dy - 1), fill=c), fd.point((x + dx, y + dy + 1), fill=c),
                                      fd.point((x + dx, y + dy), fill=col("yellow"))))
    tiles[2] = fl
    tiles[3] = road()[0]
    tiles[4] = flagstones()[0]
    ford, fdd = water(0, 8)
    for x, y in ((5, 6), (18, 4), (10, 16), (24, 18), (6, 26), (19, 27)):
        fdd.ellipse((x, y, x + 6, y + 4), fill=col("stone"))
        fdd.line((x + 1, y + 4, x + 5, y + 4), fill=col("stone2"))
    tiles[5] = ford
    tiles[6] = planks("brown3", "brown", vertical=True)[0]
    cave = on(lambda: grass(4), lambda d: (
        d.polygon([(2, 30), (2, 14), (8, 5), (24, 5), (30, 14), (30, 30)], fill=col("stone2")),
        d.chord((7, 10, 25, 40), 180, 360, fill=col("ink")),
        d.rectangle((7, 25, 25, 30), fill=col("ink"))))
    tiles[7] = cave
    tiles[8] = water(0)[0]
    tiles[9] = on(lambda: grass(5), tree_fig)
    tiles[10] = on(lambda: grass(6), rock_fig)
    cliff, cd = tile(col("stone2"))
    rng = random.Random(31)
    for y in range(0, T, 8):
        off = 0 if (y // 8) % 2 == 0 else 6
        for x in range(-12, T, 12):
            cd.rectangle((x + off, y, x + off + 10, y + 6), fill=col("stone"))
            cd.line((x + off, y + 6, x + off + 10, y + 6), fill=col("stone3"))
    cd.line((0, 0, T - 1, 0), fill=col("green2"))
    tiles[11] = cliff
    tiles[12] = on(lambda: grass(7), bush_fig)
    tiles[13] = on(lambda: grass(8), sign_fig)
    par, pd = flagstones("stone2", "stone3", "stone", 41, 16)
    pd.rectangle((0, 0, T - 1, 9), fill=col("stone"))
    for x in range(0, T, 16):
        pd.rectangle((x + 2, 0, x + 9, 5), fill=col("stone3"))
    pd.line((0, 10, T - 1, 10), fill=col("stone3"))
    tiles[14] = par
    tiles[15] = planks("sand2", "brown")[0]

    def arrow_right(d):
        d.polygon([(6, 13), (18, 13), (18, 7), (27, 16), (18, 25), (18, 19), (6, 19)], fill=col("yellow"))

    def arrow_down(d):
        d.polygon([(13, 6), (13, 18), (7, 18), (16, 27), (25, 18), (19, 18), (19, 6)], fill=col("yellow"))

    def whirl(d):
        for j in range(3):
            r = 4 + j * 4
            d.arc((16 - r, 16 - r, 16 + r, 16 + r), j * 120, j * 120 + 250, fill=col("magenta"), width=2)

    def gust(d):
        for y, x0, x1 in ((9, 4, 22), (16, 8, 28), (23, 3, 19)):
            d.line((x0, y, x1, y), fill=col("white"), width=2)
            d.arc((x1 - 3, y - 5, x1 + 3, y + 1), 270, 90, fill=col("white"), width=2)

    def stairs(up):
        def f(d):
            for j in range(4):
                w = 22 - (j * 4 if up else (3 - j) * 4)
                y = 6 + j * 6
                d.rectangle((16 - w // 2, y, 16 + w // 2, y + 4), fill=col("stone"))
                d.line((16 - w // 2, y + 4, 16 + w // 2, y + 4), fill=col("stone3"))
        return f

    tiles[16] = marker(lambda: grass(9), arrow_right)
    tiles[17] = marker(lambda: grass(10), arrow_down)
    tiles[18] = marker(lambda: grass(11), whirl)
    tiles[19] = marker(lambda: grass(12), gust)
    tiles[20] = marker(lambda: grass(13), stairs(True))
    tiles[21] = marker(lambda: grass(14), stairs(False))
    sand, sd = tile(col("sand"))
    speckle(sd, random.Random(15), 26, ["sand2", "white"])
    tiles[22] = sand
    tall, td = grass(16, "green", "lime", "green2", 0)
    rng = random.Random(17)
    for _ in range(26):
        x, y = rng.randrange(T), rng.randrange(T)
        wrap_draw(td, lambda dx, dy: (td.line((x + dx, y + dy, x + dx, y + dy - 4), fill=col("green2")),
                                      td.point((x + dx + 1, y + dy - 3), fill=col("lime"))))
    tiles[23] = tall
    for f in range(4):
        tiles[24 + f] = water(f)[0]
    for j, side in enumerate(["n", "s", "w", "e", "nw", "ne", "sw", "se", "inw", "ine", "isw", "ise"]):
        tiles[28 + j] = shore(side)
    tiles[40] = on(lambda: grass(18), pine_fig)
    tiles[41] = on(lambda: grass(19), lambda d: (
        d.rectangle((13, 12, 18, 30), fill=col("brown2")),
        d.line((15, 14, 7, 5), fill=col("brown2"), width=3),
        d.line((17, 16, 25, 8), fill=col("brown2"), width=3)))
    tiles[42] = on(lambda: grass(20), lambda d: (
        d.ellipse((8, 18, 24, 28), fill=col("brown")), d.ellipse((8, 14, 24, 24), fill=col("brown3")),
        d.ellipse((12, 17, 20, 21), outline=col("brown"))))
    mush, md = grass(21)
    for x, y, c in ((8, 10, "red"), (20, 20, "red"), (23, 7, "orange")):
        md.rectangle((x, y, x + 1, y + 3), fill=col("white"))
        md.chord((x - 3, y - 3, x + 4, y + 3), 180, 360, fill=col(c))
        md.point((x - 1, y - 2), fill=col("white"))
    tiles[43] = mush
    path, pd2 = grass(22)
    for x, y in ((4, 4), (18, 6), (8, 18), (22, 20)):
        pd2.rounded_rectangle((x, y, x + 9, y + 7), 2, fill=col("stone"))
        pd2.line((x + 1, y + 7, x + 8, y + 7), fill=col("stone2"))
    tiles[44] = path
    dirt, dd = tile(col("brown3"))
    speckle(dd, random.Random(23), 30, ["brown", "sand2"])
    tiles[45] = dirt
    lily, ld = water(1, 24)
    for x, y in ((8, 9), (21, 20)):
        ld.pieslice((x - 5, y - 4, x + 5, y + 4), 40, 360, fill=col("green"))
        ld.point((x, y - 1), fill=col("pink"))
    tiles[46] = lily
    chest = on(lambda: grass(25), lambda d: (
        d.rectangle((6, 12, 25, 27), fill=col("brown")), d.rectangle((6, 12, 25, 17), fill=col("brown3")),
        d.rectangle((6, 17, 25, 18), fill=col("gold2")), d.rectangle((14, 16, 17, 21), fill=col("gold"))))
    tiles[47] = chest
    img = canvas(256, 256)
    for i, t in enumerate(tiles):
        if t is not None:
            img.paste(t, ((i % 8) * T, (i // 8) * T))
    return [save(img, root, "tilesets/tileset.png")]


def wall_base(kind):
    if kind == "house":
        # plaster between timber posts and one beam; it joins with itself on every side
        img, d = tile(col("sand"))
        for y in (6, 25):
            d.line((2, y, T - 3, y), fill=col("sand2"))
        d.rectangle((0, 0, 1, T - 1), fill=col("brown"))
        d.rectangle((T - 2, 0, T - 1, T - 1), fill=col("brown"))
        d.rectangle((0, 15, T - 1, 16), fill=col("brown"))
        return img, d
    return flagstones("stone2", "stone3", "stone", 51, 16)


def door_fig(d, colour="brown"):
    d.rectangle((8, 8, 23, 31), fill=col("brown2"))
    d.rectangle((10, 10, 21, 31), fill=col(colour))
    for x in (13, 18):
        d.line((x, 10, x, 31), fill=col("brown2"))
    d.point((19, 21), fill=col("gold"))


def make_town_tileset(root):
    tiles = [None] * 64
    cob, cd = tile(col("stone2"))
    rng = random.Random(60)
    for y in range(0, T, 8):
        for x in range(0, T, 8):
            ox = 4 if (y // 8) % 2 else 0
            cd.rounded_rectangle((x + ox - 3, y + 1, x + ox + 3, y + 6), 2,
                                 fill=col("stone" if rng.random() > 0.4 else "grey2"))
            if x + ox + 4 >= T:
                cd.rounded_rectangle((x + ox - 3 - T, y + 1, x + ox + 3 - T, y + 6), 2, fill=col("stone"))
    tiles[0] = cob
    tiles[1] = planks("brown3", "brown")[0]
    carpet, kd = tile(col("red2"))
    kd.rectangle((0, 0, T - 1, T - 1), fill=col("red"))
    for j in range(0, T, 8):
        kd.polygon([(j + 4, 12), (j + 8, 16), (j + 4, 20), (j, 16)], fill=col("gold"))
    kd.line((0, 4, T - 1, 4), fill=col("gold2"))
    kd.line((0, 27, T - 1, 27), fill=col("gold2"))
    tiles[2] = carpet

    def door_tile(colour, emblem=None):
        img, d = wall_base("house")
        fig = canvas(T, T)
        fd = ImageDraw.Draw(fig)
        door_fig(fd, colour)
        if emblem:
            emblem(fd)
        img.alpha_composite(outlined(fig))
        return img

    tiles[3] = door_tile("brown")
    gate, gd = wall_base("castle")
    gd.chord((5, 4, 26, 30), 180, 360, fill=col("ink"))
    gd.rectangle((5, 15, 26, 31), fill=col("ink"))
    for x in range(7, 26, 4):
        gd.line((x, 6, x, 31), fill=col("grey3"))
    gd.line((5, 20, 26, 20), fill=col("grey3"))
    tiles[4] = gate
    tiles[5] = door_tile("green2", lambda d: (disc(d, 15.5, 16, 4, col("gold")),
                                              disc(d, 15.5, 16, 2, col("yellow"))))
    tiles[6] = door_tile("blue2", lambda d: icon_shield(d, 15.5, 17, 10, "red", "gold"))
    bed, bd = tile(col("brown2"))
    bd.rectangle((0, 0, T - 1, T - 1), fill=col("brown"))
    rng = random.Random(61)
    for _ in range(12):
        x, y = rng.randrange(2, 28), rng.randrange(2, 28)
        c = col(rng.choice(["red", "yellow", "pink", "white", "magenta"]))
        bd.rectangle((x, y, x + 1, y + 1), fill=c)
        bd.point((x, y + 2), fill=col("green"))
    bd.rectangle((0, 0, T - 1, T - 1), outline=col("stone2"), width=2)
    tiles[7] = bed
    tiles[8] = wall_base("house")[0]
    tiles[9] = wall_base("castle")[0]
    tiles[10] = on(lambda: (cob.copy(), None),
                   lambda d: (d.rectangle((3, 10, 6, 29), fill=col("brown3")),
                              d.rectangle((25, 10, 28, 29), fill=col("brown3")),
                              d.rectangle((0, 13, 31, 16), fill=col("brown3")),
                              d.rectangle((0, 22, 31, 25), fill=col("brown3"))))

    def floor():
        return planks("brown3", "brown")

    tiles[11] = on(floor, lambda d: (d.rectangle((1, 10, 30, 27), fill=col("brown")),
                                     d.rectangle((1, 10, 30, 14), fill=col("brown3"))))
    tiles[12] = on(lambda: (cob.copy(), None), lambda d: (
        d.ellipse((2, 6, 29, 30), fill=col("stone")), d.ellipse((6, 10, 25, 26), fill=col("water")),
        d.rectangle((14, 4, 17, 18), fill=col("stone")), disc(d, 15.5, 4, 3, col("water3")),
        d.point((10, 20), fill=col("water3")), d.point((21, 16), fill=col("water3"))))
    tiles[13] = on(lambda: (cob.copy(), None), lambda d: (
        d.rectangle((3, 14, 28, 28), fill=col("brown")), d.rectangle((3, 14, 28, 17), fill=col("brown3")),
        [d.rectangle((5 + j * 8, 4, 8 + j * 8, 13), fill=col("red" if j % 2 else "white")) for j in range(3)],
        d.rectangle((3, 3, 28, 6), fill=col("red")),
        disc(d, 9, 20, 2, col("orange")), disc(d, 15, 21, 2, col("lime")), disc(d, 21, 20, 2, col("red"))))
    tiles[14] = on(lambda: (cob.copy(), None), lambda d: (
        d.rounded_rectangle((7, 4, 24, 29), 4, fill=col("brown3")),
        d.rectangle((7, 9, 24, 10), fill=col("grey3")), d.rectangle((7, 22, 24, 23), fill=col("grey3")),
        d.line((12, 5, 12, 28), fill=col("brown")), d.line((19, 5, 19, 28), fill=col("brown"))))
    tiles[15] = on(lambda: (cob.copy(), None), lambda d: (
        d.rectangle((4, 12, 27, 29), fill=col("stone")), d.rectangle((4, 12, 27, 15), fill=col("grey1")),
        d.rectangle((20, 15, 27, 29), fill=col("stone2"))))

    # roofs: red shingles; 16-18 the top row (left, middle, right), 19-21 the rows below
    def roof(edge_left, edge_right, top):
        img, d = tile(col("red"))
        for y in range(0, T, 6):
            d.line((0, y + 5, T - 1, y + 5), fill=col("red2"))
            off = 0 if (y // 6) % 2 == 0 else 4
            for x in range(off, T, 8):
                d.line((x, y, x, y + 5), fill=col("red2"))
        if top:
            d.rectangle((0, 0, T - 1, 4), fill=col("brown"))
            d.line((0, 4, T - 1, 4), fill=OUT)
        if edge_left:
            d.rectangle((0, 0, 3, T - 1), fill=col("brown"))
            d.line((3, 0, 3, T - 1), fill=OUT)
        if edge_right:
            d.rectangle((T - 4, 0, T - 1, T - 1), fill=col("brown"))
            d.line((T - 4, 0, T - 4, T - 1), fill=OUT)
        return img, d

    tiles[16] = roof(True, False, True)[0]
    tiles[17] = roof(False, False, True)[0]
    tiles[18] = roof(False, True, True)[0]
    tiles[19] = roof(True, False, False)[0]
    tiles[20] = roof(False, False, False)[0]
    tiles[21] = roof(False, True, False)[0]
    chim, chd = roof(False, False, False)
    fig = canvas(T, T)
    fd = ImageDraw.Draw(fig)
    fd.rectangle((10, 4, 21, 26), fill=col("stone2"))
    fd.rectangle((8, 2, 23, 6), fill=col("stone"))
    fd.line((10, 12, 21, 12), fill=col("stone3"))
    fd.line((10, 19, 21, 19), fill=col("stone3"))
    chim.alpha_composite(outlined(fig))
    tiles[22] = chim
    tiles[23] = on(lambda: (cob.copy(), None), lambda d: (
        d.rectangle((14, 16, 17, 30), fill=col("brown")), d.rectangle((4, 4, 27, 17), fill=col("brown3")),
        disc(d, 15.5, 10.5, 4, col("gold")), d.point((15, 10), fill=col("gold2"))))
    win, wd = wall_base("house")
    wf = canvas(T, T)
    wfd = ImageDraw.Draw(wf)
    wfd.rectangle((9, 8, 22, 21), fill=col("brown"))
    wfd.rectangle((11, 10, 20, 19), fill=col("sky"))
    wfd.line((15, 10, 15, 19), fill=col("brown"))
    wfd.line((11, 14, 20, 14), fill=col("brown"))
    wfd.rectangle((8, 21, 23, 23), fill=col("brown3"))
    win.alpha_composite(outlined(wf))
    tiles[24] = win
    bat, btd = wall_base("castle")
    btd.rectangle((0, 0, T - 1, 9), fill=(0, 0, 0, 0))
    for x in range(0, T, 16):
        btd.rectangle((x + 1, 2, x + 8, 9), fill=col("stone"))
        btd.line((x + 1, 2, x + 8, 2), fill=col("grey1"))
    tiles[25] = bat
    tower, twd = wall_base("castle")
    twd.rectangle((13, 8, 18, 20), fill=col("ink"))
    twd.chord((13, 5, 18, 11), 180, 360, fill=col("ink"))
    twd.rectangle((0, 0, 2, T - 1), fill=col("stone3"))
    twd.rectangle((29, 0, 31, T - 1), fill=col("stone3"))
    tiles[26] = tower
    tiles[27] = flagstones("grey1", "stone2", "stone", 62, 16)[0]
    tiles[28] = on(floor, lambda d: (d.rectangle((5, 2, 26, 29), fill=col("brown")),
                                     d.rectangle((7, 4, 24, 10), fill=col("white")),
                                     d.rectangle((7, 12, 24, 27), fill=col("blue")),
                                     d.line((7, 12, 24, 12), fill=col("sky"))))
    tiles[29] = on(floor, lambda d: (d.rectangle((4, 8, 27, 22), fill=col("brown3")),
                                     d.rectangle((4, 22, 27, 24), fill=col("brown")),
                                     d.rectangle((6, 24, 8, 30), fill=col("brown")),
                                     d.rectangle((23, 24, 25, 30), fill=col("brown")),
                                     disc(d, 15, 14, 3, col("grey1"))))

    def shelf(d):
        d.rectangle((2, 1, 29, 30), fill=col("brown"))
        for y in (3, 12, 21):
            for j, x in enumerate(range(4, 27, 3)):
                d.rectangle((x, y, x + 1, y + 7), fill=col(["red", "blue", "green", "gold", "purple"][(j + y) % 5]))
            d.line((3, y + 8, 28, y + 8), fill=col("brown3"))

    tiles[30] = on(floor, shelf)
    tiles[31] = on(lambda: (cob.copy(), None), lambda d: (
        d.ellipse((4, 12, 27, 30), fill=col("stone")), d.ellipse((8, 15, 23, 25), fill=col("ink")),
        d.line((6, 20, 6, 4), fill=col("brown"), width=2), d.line((25, 20, 25, 4), fill=col("brown"), width=2),
        d.polygon([(3, 6), (16, 0), (28, 6)], fill=col("red2"))))
    tiles[32] = on(lambda: (cob.copy(), None), lambda d: (
        d.rectangle((5, 7, 26, 28), fill=col("brown3")), d.rectangle((5, 7, 26, 28), outline=col("brown")),
        d.line((5, 7, 26, 28), fill=col("brown")), d.line((26, 7, 5, 28), fill=col("brown"))))
    tiles[33] = on(lambda: (cob.copy(), None), lambda d: (
        d.rectangle((14, 8, 17, 30), fill=col("grey4")), d.rectangle((10, 2, 21, 9), fill=col("grey4")),
        d.rectangle((12, 4, 19, 8), fill=col("yellow"))))
    ban, bnd = wall_base("castle")
    bf = canvas(T, T)
    bfd = ImageDraw.Draw(bf)
    bfd.polygon([(9, 2), (22, 2), (22, 26), (15.5, 21), (9, 26)], fill=col("blue"))
    star(bfd, 15.5, 11, 4, 2, col("gold"))
    ban.alpha_composite(outlined(bf))
    tiles[34] = ban
    img = canvas(256, 256)
    for i, t in enumerate(tiles):
        if t is not None:
            img.paste(t, ((i % 8) * T, (i // 8) * T))
    return [save(img, root, "tilesets/town_tileset.png")]


# --------------------------------------------------------------------------------------------

MAKERS = [
    make_units, make_effects, make_npc_sheet, make_statue, make_buttons, make_invisible, make_star,
    make_heart, make_timebars, make_action_buttons, make_faction_tabs, make_menu_icons,
    make_world_controls, make_menu_background, make_battle_strip, make_logo, make_title_background,
    make_basic_tileset, make_town_tileset,
]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      os.pardir, "assets")
    written = []
    for make in MAKERS:
        written += make(root)
    for rel in written:
        print(rel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
