#!/usr/bin/env python3
"""Draws the interface glyphs on a 24 x 24 grid and writes app/qml/Controls/OrvaneIcons.qml.

Every glyph is one fill-only path (the icon renderer paints a single path with the nonzero rule), so
strokes are turned into outlines here: ink runs clockwise, holes counter-clockwise, and a hole only ever
cuts the one shape it lies in.
Usage: draw_icons.py [preview.svg]
"""
import math
import os
import sys

STROKE = 2.0


def _area(pts):
    return sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
               for i in range(len(pts))) / 2.0


def poly(pts, hole=False):
    pts = list(pts)
    # Screen coordinates (y down): a positive shoelace area is clockwise on screen.
    if (_area(pts) > 0) == hole:
        pts.reverse()
    return [pts]


def _steps(r, sweep):
    return max(6, int(math.ceil(abs(sweep) / (2 * math.pi) * max(16, r * 6))))


def ellipse(cx, cy, rx, ry, hole=False):
    n = _steps(max(rx, ry), 2 * math.pi)
    return poly([(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
                 for i in range(n)], hole)


def circle(cx, cy, r, hole=False):
    return ellipse(cx, cy, r, r, hole)


def ring(cx, cy, r, w=STROKE):
    return circle(cx, cy, r) + circle(cx, cy, r - w, hole=True)


def _arcpts(cx, cy, r, a0, a1):
    n = _steps(r, math.radians(a1 - a0))
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def rrect_pts(x, y, w, h, r):
    if r <= 0:
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    return (_arcpts(x + w - r, y + r, r, -90, 0) + _arcpts(x + w - r, y + h - r, r, 0, 90)
            + _arcpts(x + r, y + h - r, r, 90, 180) + _arcpts(x + r, y + r, r, 180, 270))


def rect(x, y, w, h, r=0, hole=False):
    return poly(rrect_pts(x, y, w, h, r), hole)


def frame(x, y, w, h, r=2, t=STROKE):
    return rect(x, y, w, h, r) + rect(x + t, y + t, w - 2 * t, h - 2 * t, max(0, r - t), hole=True)


def seg(x1, y1, x2, y2, w=STROKE):
    a = math.degrees(math.atan2(y2 - y1, x2 - x1))
    r = w / 2
    return poly(_arcpts(x2, y2, r, a - 90, a + 90) + _arcpts(x1, y1, r, a + 90, a + 270))


def line(pts, w=STROKE, closed=False):
    out = []
    pts = list(pts) + ([pts[0]] if closed else [])
    for i in range(len(pts) - 1):
        out += seg(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], w)
    return out


def arc(cx, cy, r, a0, a1, w=STROKE):
    outer = _arcpts(cx, cy, r + w / 2, a0, a1)
    inner = _arcpts(cx, cy, r - w / 2, a1, a0)
    shape = poly(outer + inner)
    ends = [_arcpts(cx, cy, r, a0, a0)[0], _arcpts(cx, cy, r, a1, a1)[0]]
    return shape + circle(ends[0][0], ends[0][1], w / 2) + circle(ends[1][0], ends[1][1], w / 2)


def dot(cx, cy, r=1.3):
    return circle(cx, cy, r)


def crescent(cx, cy, r, ox, oy, orad):
    """The part of circle (cx, cy, r) outside circle (ox, oy, orad), as one polygon."""
    d = math.hypot(ox - cx, oy - cy)
    a = (r * r - orad * orad + d * d) / (2 * d)
    base = math.atan2(oy - cy, ox - cx)
    half = math.acos(a / r)
    p0 = math.degrees(base + half)
    p1 = math.degrees(base - half) + 360
    outer = _arcpts(cx, cy, r, p0, p1)
    ix, iy = outer[-1]
    jx, jy = outer[0]
    b0 = math.degrees(math.atan2(iy - oy, ix - ox))
    b1 = math.degrees(math.atan2(jy - oy, jx - ox))
    while b1 > b0:
        b1 -= 360
    inner = _arcpts(ox, oy, orad, b0, b1)
    return poly(outer + inner)


def star(cx, cy, r):
    pts = []
    for i in range(8):
        rr = r if i % 2 == 0 else r * 0.32
        a = math.radians(i * 45 - 90)
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return poly(pts)


def gear(cx, cy, tip, root, teeth=8, hole=False):
    pts = []
    step = 360.0 / teeth
    for i in range(teeth):
        a = i * step
        for ang, rad in ((a - step * 0.30, root), (a - step * 0.17, tip), (a + step * 0.17, tip),
                         (a + step * 0.30, root)):
            pts.append((cx + rad * math.cos(math.radians(ang)), cy + rad * math.sin(math.radians(ang))))
    return poly(pts, hole)


def sheet(filled=False):
    outline = [(6, 3), (14, 3), (19, 8), (19, 21), (6, 21)]
    if filled:
        return poly(outline)
    return line(outline, closed=True) + line([(14, 3), (14, 8), (19, 8)])


def note(x, y, w=16, h=10):
    return frame(x, y, w, h, 1.5) + ring(x + w / 2, y + h / 2, 2.3, 1.8)


ICONS = {}

ICONS['add'] = seg(12, 5, 12, 19) + seg(5, 12, 19, 12)
ICONS['back'] = seg(5.5, 12, 19, 12) + line([(11, 6), (5, 12), (11, 18)])
ICONS['forward'] = seg(5, 12, 18.5, 12) + line([(13, 6), (19, 12), (13, 18)])
ICONS['cancel'] = seg(6, 6, 18, 18) + seg(18, 6, 6, 18)
ICONS['clear'] = ring(12, 12, 9.5) + seg(9, 9, 15, 15, 1.8) + seg(15, 9, 9, 15, 1.8)
ICONS['copy'] = frame(8.5, 8, 11.5, 13, 2) + line([(4.5, 16), (4.5, 5), (6, 3.5), (15, 3.5)])
ICONS['share'] = (line([(14, 5), (19.5, 10), (14, 15)]) + seg(19, 10, 12, 10)
                  + arc(12, 18, 8, 180, 270))
ICONS['filter'] = poly([(3, 5), (21, 5), (14, 13), (14, 20), (10, 18), (10, 13)])
ICONS['selectAll'] = (sum((rect(x, y, 2, 2) for x, y in
                           [(3, 3), (7, 3), (11, 3), (15, 3), (19, 3), (3, 7), (19, 7), (3, 11), (19, 11),
                            (3, 15), (19, 15), (3, 19), (7, 19), (11, 19), (15, 19), (19, 19)]), [])
                      + rect(7.5, 7.5, 9, 9, 1))
ICONS['exit'] = (line([(12, 4), (5, 4), (5, 20), (12, 20)]) + seg(10, 12, 20, 12)
                 + line([(16, 8), (20, 12), (16, 16)]))
ICONS['del'] = (frame(6, 7, 12, 14, 1.5) + seg(4, 6, 20, 6) + line([(9, 6), (9, 3.5), (15, 3.5), (15, 6)])
                + seg(10, 10.5, 10, 17.5, 1.6) + seg(14, 10.5, 14, 17.5, 1.6))
ICONS['down'] = line([(6, 9), (12, 15), (18, 9)])
ICONS['error'] = ring(12, 12, 9.5) + seg(12, 7, 12, 13) + dot(12, 16.5)
ICONS['warning'] = line([(12, 3.5), (21.5, 20), (2.5, 20)], closed=True) + seg(12, 9.5, 12, 13.5) + dot(12, 16.8, 1.2)
ICONS['info'] = ring(12, 12, 9.5) + seg(12, 11, 12, 17) + dot(12, 7.5)
ICONS['question'] = (ring(12, 12, 9.5) + arc(12, 9.6, 3, 180, 400, 1.9) + seg(14.3, 11.5, 12, 13.3, 1.9)
                     + seg(12, 13.3, 12, 14.2, 1.9) + dot(12, 17.3, 1.2))
ICONS['success'] = ring(12, 12, 9.5) + line([(7.5, 12.5), (10.5, 15.5), (16.5, 9)])
ICONS['search'] = ring(10, 10, 6.5) + seg(14.8, 14.8, 20, 20, 2.6)
ICONS['audit'] = (arc(13, 12, 8, 200, 515) + poly([(2.2, 8.6), (9.2, 8.6), (5.7, 12.6)])
                  + line([(13, 7.5), (13, 12), (16.2, 14)]))
ICONS['viewGrid'] = rect(4, 4, 7, 7, 1.5) + rect(13, 4, 7, 7, 1.5) + rect(4, 13, 7, 7, 1.5) + rect(13, 13, 7, 7, 1.5)
ICONS['viewList'] = sum((rect(4, y, 3, 3, 0.5) + rect(9, y, 11, 3, 0.5) for y in (5, 10.5, 16)), [])
ICONS['settings'] = gear(12, 12, 10, 7.6) + gear(12, 12, 8, 5.6, hole=True) + ring(12, 12, 3.6, 1.9)
ICONS['save'] = (line([(4, 4), (16, 4), (20, 8), (20, 20), (4, 20)], closed=True) + rect(7, 4, 8, 5)
                 + circle(12, 14.5, 2.6))
ICONS['refresh'] = arc(12, 12, 7.5, -45, 255) + poly([(15.2, 3.2), (21.5, 5.2), (17.4, 10.2)])
ICONS['download'] = seg(12, 3.5, 12, 15) + line([(7, 10), (12, 15), (17, 10)]) + seg(5, 20, 19, 20)
ICONS['install'] = seg(12, 3, 12, 13) + line([(8, 9), (12, 13), (16, 9)]) + line([(4, 14), (4, 20), (20, 20), (20, 14)])
ICONS['printer'] = (line([(7, 17), (3, 17), (3, 9), (21, 9), (21, 17), (17, 17)]) + line([(7, 9), (7, 4), (17, 4), (17, 9)])
                    + frame(7, 13, 10, 8, 0.5) + dot(17.5, 12, 1))
ICONS['file'] = sheet()
ICONS['openFolder'] = (line([(3, 19), (3, 5), (9, 5), (11, 7), (18, 7), (18, 10)])
                       + line([(3, 19), (6.5, 11), (22, 11), (18.5, 19)], closed=True))
ICONS['image'] = frame(3, 4, 18, 16, 2) + poly([(6, 17), (10, 11), (13, 15), (15, 12.5), (18, 17)]) + dot(16, 8.5, 1.7)
ICONS['calendar'] = (frame(3, 5, 18, 16, 2) + rect(3, 9, 18, 2) + seg(8, 3, 8, 6.5) + seg(16, 3, 16, 6.5)
                     + rect(7, 13.5, 3, 3, 0.5) + rect(12, 13.5, 3, 3, 0.5))
ICONS['reportX'] = sheet() + rect(8.8, 13, 2, 5) + rect(11.8, 10, 2, 8) + rect(14.8, 14.5, 2, 3.5)
ICONS['reportZ'] = sheet(filled=True) + rect(8.8, 13, 2, 5, hole=True) + rect(11.8, 10, 2, 8, hole=True) + rect(14.8, 14.5, 2, 3.5, hole=True)
ICONS['ecr'] = (rect(3, 15, 18, 6, 1.2) + rect(6.5, 17.3, 11, 1.6, hole=True) + line([(5.5, 15), (6.5, 10), (17.5, 10), (18.5, 15)])
                + rect(8, 3.5, 8, 4.5, 1) + seg(12, 8, 12, 10) + dot(9.5, 12.6, 0.9) + dot(12, 12.6, 0.9) + dot(14.5, 12.6, 0.9))
ICONS['dep'] = frame(3, 3, 8, 10, 1.5) + frame(13, 3, 8, 6, 1.5) + frame(13, 11, 8, 10, 1.5) + frame(3, 15, 8, 6, 1.5)
ICONS['ga'] = frame(3, 3, 18, 18, 2) + rect(7, 12, 2, 5) + rect(11, 7.5, 2, 9.5) + rect(15, 13.5, 2, 3.5)
ICONS['payMethods'] = note(2, 5) + line([(6, 19), (21, 19), (21, 9)])
ICONS['vatRates'] = seg(18, 5, 6, 19) + ring(7.5, 7.5, 2.8, 1.9) + ring(16.5, 16.5, 2.8, 1.9)
ICONS['monetarAdd'] = note(2, 3) + seg(18, 14.5, 18, 21.5) + seg(14.5, 18, 21.5, 18)
ICONS['monetarSubstract'] = note(2, 3) + seg(14.5, 18, 21.5, 18)
ICONS['testConnection'] = (rect(4, 8.5, 7, 7, 1.5) + seg(11, 10.5, 13.5, 10.5, 1.6) + seg(11, 13.5, 13.5, 13.5, 1.6)
                           + seg(1.5, 12, 4, 12) + rect(15, 7.5, 5, 9, 1.5) + seg(20, 12, 22.5, 12))
ICONS['themeLight'] = circle(12, 12, 4.2) + sum((seg(12 + 6.8 * math.cos(math.radians(a)), 12 + 6.8 * math.sin(math.radians(a)),
                                                     12 + 9.2 * math.cos(math.radians(a)), 12 + 9.2 * math.sin(math.radians(a)), 1.9)
                                                 for a in range(0, 360, 45)), [])
ICONS['themeDark'] = crescent(10.5, 13, 8, 15.5, 9, 6.5) + star(18, 4.5, 2.6) + star(21, 10.5, 1.7)
ICONS['communicationHttp'] = (ring(12, 12, 9.2, 1.8) + ellipse(12, 12, 4.2, 9.2) + ellipse(12, 12, 2.6, 7.6, hole=True)
                              + seg(3.5, 12, 20.5, 12, 1.6) + seg(5, 7.5, 19, 7.5, 1.4) + seg(5, 16.5, 19, 16.5, 1.4))
ICONS['keyboardBackspace'] = line([(8, 5), (21, 5), (21, 19), (8, 19), (2.5, 12)], closed=True) + seg(11, 9, 17, 15, 1.8) + seg(17, 9, 11, 15, 1.8)
ICONS['keyboardReturn'] = line([(19, 5.5), (19, 13), (6, 13)]) + line([(10, 9), (6, 13), (10, 17)])
ICONS['keyboardShift'] = line([(12, 3.5), (20.5, 12), (16, 12), (16, 20), (8, 20), (8, 12), (3.5, 12)], closed=True)
_keys = sum((rect(x, y, 2, 2) for x in (5, 8, 11, 14, 17) for y in (6, 9)), [])
ICONS['keyboardHide'] = frame(2, 3, 20, 13, 2, 1.8) + _keys + rect(8, 12, 8, 1.6) + line([(9, 18.5), (12, 21.5), (15, 18.5)], 1.8)
ICONS['keyboardHandwriting'] = line([(4, 20), (5, 15), (15.5, 4.5), (19.5, 8.5), (9, 19)], closed=True) + seg(13.5, 6.5, 17.5, 10.5)
ICONS['keyboardText'] = rect(5, 4, 14, 3, 0.5) + rect(10.5, 4, 3, 16, 0.5)
ICONS['keyboardOutline'] = (frame(2, 5, 20, 14, 2, 1.8) + sum((rect(x, y, 2, 2) for x in (5, 8, 11, 14, 17) for y in (8, 11)), [])
                            + rect(8, 14.5, 8, 1.8))

ALIASES = {'close': 'cancel', 'generate': 'settings', 'fp': 'printer', 'communicationFile': 'file',
           'language': 'keyboardText', 'receiptText': 'keyboardText'}


def fmt(v):
    s = ('%.2f' % v).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def path_data(shapes):
    parts = []
    for pts in shapes:
        parts.append('M' + ' '.join('%s %s' % (fmt(x), fmt(y)) for x, y in pts) + 'Z')
    return ''.join(parts)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = os.path.join(root, 'app', 'qml', 'Controls', 'OrvaneIcons.qml')
    lines = ['// Generated by tools/icons/draw_icons.py; edit the drawing there.',
             'pragma Singleton', 'import QtQuick', '', 'QtObject {']
    for name, shapes in ICONS.items():
        lines.append('    readonly property string %s: "%s"' % (name, path_data(shapes)))
    for name, target in ALIASES.items():
        lines.append('    readonly property string %s: %s' % (name, target))
    lines.append('}')
    with open(out, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    if len(sys.argv) > 1:
        cols = 8
        cells = []
        for i, (name, shapes) in enumerate(ICONS.items()):
            x, y = (i % cols) * 40, (i // cols) * 40
            cells.append('<g transform="translate(%d %d) scale(1.5)"><rect width="24" height="24" fill="#eef"/>'
                         '<path fill="#123" d="%s"/></g>' % (x + 2, y + 2, path_data(shapes)))
        h = (len(ICONS) // cols + 1) * 40
        with open(sys.argv[1], 'w') as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>'
                    % (cols * 40, h, ''.join(cells)))


if __name__ == '__main__':
    main()
