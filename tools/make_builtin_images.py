#!/usr/bin/env python3
"""Writes core/platform/builtin_images.cpp: the images compiled into the engine
(the window icon and the system cursor), drawn here so that no image file has
to be shipped for them."""
import os
import struct
import zlib

SIZE = 32


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def png_rgba(pixels):
    rows = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in pixels)
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b'')


def png_indexed(indices, palette, transparent):
    rows = b''.join(b'\x00' + bytes(row) for row in indices)
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 3, 0, 0, 0)
    plte = b''.join(bytes(c) for c in palette)
    trns = bytes(0 if i == transparent else 255 for i in range(len(palette)))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'PLTE', plte) + chunk(b'tRNS', trns) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def icon():
    # A gold diamond on a deep blue tile.
    pixels = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = abs(x - 15.5) + abs(y - 15.5)
            if d < 11:
                shade = 255 - int(d * 6)
                row.append((shade, int(shade * 0.78), 40, 255))
            elif d < 13:
                row.append((120, 90, 20, 255))
            else:
                row.append((20, 30, 70, 255))
        pixels.append(row)
    return png_rgba(pixels)


def cursor():
    # The arrow: black outline, white body, hot spot at the top left.
    indices = [[0] * SIZE for _ in range(SIZE)]
    for y in range(19):
        width = min(y, 11) if y < 12 else 0
        for x in range(width + 1):
            indices[y][x] = 2
    stem = [(12, 0, 7), (13, 0, 4), (13, 5, 7), (14, 0, 3), (14, 5, 8), (15, 0, 2), (15, 6, 8), (16, 0, 1),
            (16, 6, 9), (17, 7, 9), (18, 7, 8)]
    for y, start, end in stem:
        for x in range(start, end + 1):
            indices[y][x] = 2
    for y in range(SIZE):
        for x in range(SIZE):
            if indices[y][x] == 2:
                edge = any(not (0 <= y + dy < SIZE and 0 <= x + dx < SIZE) or indices[y + dy][x + dx] == 0
                           for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)))
                if edge or x == 0:
                    indices[y][x] = 1
    return png_indexed(indices, [(0, 0, 0), (0, 0, 0), (255, 255, 255)], 0)


def array(name, data):
    lines = []
    for i in range(0, len(data), 18):
        lines.append('    ' + ', '.join('0x%02x' % b for b in data[i:i + 18]) + ',')
    return ('const unsigned char %s[] = {\n%s\n};\nconst size_t %sSize = sizeof %s;\n' %
            (name, '\n'.join(lines), name, name))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    text = ('// Made by tools/make_builtin_images.py; run it again rather than editing.\n'
            '#include "core/platform/builtin_images.h"\n\nnamespace QL50 {\n\n' +
            array('kApplicationIconPng', icon()) + '\n' + array('kSystemCursorPng', cursor()) +
            '\n} // namespace QL50\n')
    with open(os.path.join(root, 'core', 'platform', 'builtin_images.cpp'), 'w') as out:
        out.write(text)


if __name__ == '__main__':
    main()
