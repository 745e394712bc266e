#!/usr/bin/env python3
"""Draws the circuit-board motif of the page background: app/qml/img/circuit_blue.svg and circuit_dark.svg.

Rectilinear traces grouped in the corners and along the edges, each ending in a square pad, on a
1920 x 1080 canvas; everything is one even-odd filled path without stroke.
"""
import os
import random

W, H = 1920, 1080
TRACE = 3
PAD = 12


def trace_rects(points):
    # Segments meet without overlapping and stop at the pad's edge: overlaps would cancel out under even-odd.
    out = []
    last = len(points) - 2
    for i, ((x1, y1), (x2, y2)) in enumerate(zip(points, points[1:])):
        sx = (x2 > x1) - (x2 < x1)
        sy = (y2 > y1) - (y2 < y1)
        if i > 0:
            x1, y1 = x1 + sx * TRACE / 2, y1 + sy * TRACE / 2
        end = PAD / 2 if i == last else -TRACE / 2
        x2, y2 = x2 - sx * end, y2 - sy * end
        x, y = min(x1, x2) - (TRACE / 2 if sy else 0), min(y1, y2) - (TRACE / 2 if sx else 0)
        w = abs(x2 - x1) if sx else TRACE
        h = abs(y2 - y1) if sy else TRACE
        if w > 0 and h > 0:
            out.append((x, y, w, h))
    return out


def pad(x, y):
    return [('M%g %gh%dv%dh-%dZ' % (x - PAD / 2, y - PAD / 2, PAD, PAD, PAD)),
            ('M%g %gh%dv%dh-%dZ' % (x - PAD / 2 + 3, y - PAD / 2 + 3, PAD - 6, PAD - 6, PAD - 6))]


def bus(rng, x, y, dx, dy, count, length):
    parts = []
    for i in range(count):
        ox, oy = x + (i * 18 if dy else 0), y + (i * 18 if dx else 0)
        first = length + rng.randint(-60, 60)
        turn = rng.randint(40, 140)
        if dx:
            pts = [(ox, oy), (ox + dx * first, oy), (ox + dx * (first + turn), oy + (turn if rng.random() < 0.5 else -turn) * 0.6)]
            pts[2] = (pts[1][0] + dx * turn, pts[1][1])
            if rng.random() < 0.6:
                pts.append((pts[2][0], pts[2][1] + rng.choice((-1, 1)) * rng.randint(30, 90)))
        else:
            pts = [(ox, oy), (ox, oy + dy * first), (ox, oy + dy * (first + turn))]
            if rng.random() < 0.6:
                pts.append((pts[2][0] + rng.choice((-1, 1)) * rng.randint(30, 90), pts[2][1]))
        for (rx, ry, rw, rh) in trace_rects(pts):
            parts.append('M%g %gh%gv%gh-%gZ' % (rx, ry, rw, rh, rw))
        parts += pad(*pts[-1])
    return parts


def main():
    rng = random.Random(1920)
    parts = []
    parts += bus(rng, 0, 70, 1, 0, 6, 240)
    parts += bus(rng, 90, 0, 0, 1, 5, 160)
    parts += bus(rng, W, 140, -1, 0, 5, 260)
    parts += bus(rng, W - 300, 0, 0, 1, 6, 120)
    parts += bus(rng, 0, H - 220, 1, 0, 6, 280)
    parts += bus(rng, W - 420, H, 0, -1, 7, 150)
    parts += bus(rng, W, H - 160, -1, 0, 4, 200)
    parts += bus(rng, 760, 0, 0, 1, 4, 70)
    parts += bus(rng, 980, H, 0, -1, 4, 80)
    d = ''.join(parts)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for name, colour, opacity in (('blue', '#0D5B9D', 0x22 / 255), ('dark', '#45B8FF', 0x1A / 255)):
        with open(os.path.join(root, 'app', 'qml', 'img', 'circuit_%s.svg' % name), 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
                    '<path fill="%s" fill-opacity="%.3f" fill-rule="evenodd" d="%s"/></svg>\n'
                    % (W, H, W, H, colour, opacity, d))


if __name__ == '__main__':
    main()
