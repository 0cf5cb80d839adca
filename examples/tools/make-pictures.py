#!/usr/bin/env python3
"""Draws the pictures of the sample quizzes, one or more in every format the program reads.

A development tool, not part of the build: the pictures it writes are committed. It needs nothing but
Python's standard library; every encoder below writes the plain form of its format (uncompressed
BMP/ICO/CUR/ANI, GIF with LZW, baseline JPEG, 24-bit run-length PCX, run-length TGA).

    python3 examples/tools/make-pictures.py            # writes examples/pictures/*
"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pictures")


# ------------------------------------------------------------------------------------------ drawing

class Canvas:
    """RGB pixels, top row first. Shapes are painted with 4 x 4 samples per pixel for smooth edges."""

    def __init__(self, width, height, colour=(255, 255, 255)):
        self.width, self.height = width, height
        self.px = [[colour] * width for _ in range(height)]
        self.cover = [[0.0] * width for _ in range(height)]  # how much of each pixel shapes cover

    def paint(self, inside, colour, box=None, samples=4):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        for y in range(y0, y1):
            row = self.px[y]
            for x in range(x0, x1):
                hits = sum(1 for sy in range(samples) for sx in range(samples)
                           if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples))
                if hits:
                    t = hits / (samples * samples)
                    old = row[x]
                    row[x] = tuple(round(old[i] + (colour[i] - old[i]) * t) for i in range(3))
                    self.cover[y][x] = max(self.cover[y][x], t)

    def rect(self, x0, y0, x1, y1, colour):
        self.paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (x0, y0, x1, y1), samples=1)

    def circle(self, cx, cy, r, colour):
        self.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, (cx - r, cy - r, cx + r + 1, cy + r + 1))

    def polygon(self, points, colour):
        def inside(x, y):
            result = False
            j = len(points) - 1
            for i in range(len(points)):
                (xi, yi), (xj, yj) = points[i], points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.paint(inside, colour, (min(xs), min(ys), max(xs) + 1, max(ys) + 1))


# ------------------------------------------------------------------------------------------ formats

def bitmap_rows(canvas):
    """24-bit DIB rows, bottom-up, each padded to a multiple of 4 bytes."""
    rows = b""
    pad = b"\0" * ((4 - canvas.width * 3 % 4) % 4)
    for row in reversed(canvas.px):
        rows += b"".join(bytes((b, g, r)) for (r, g, b) in row) + pad
    return rows


def info_header(width, height, bits, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835, 0, 0)


def bmp(canvas):
    pixels = bitmap_rows(canvas)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return header + info_header(canvas.width, canvas.height, 24, len(pixels)) + pixels


def icon_picture(canvas):
    """An icon body: header with the doubled height, 32-bit rows, then the 1-bit mask (1 = transparent).

    What no shape covers is transparent: alpha 0 and a mask bit of 1, stored white, so that viewers
    that use either see through it, and the quiz program, which draws the colour on its white picture
    area, shows white.
    """
    colour = b""
    for row, cover in zip(reversed(canvas.px), reversed(canvas.cover)):
        colour += b"".join(bytes((p[2], p[1], p[0], round(255 * c))) for p, c in zip(row, cover))
    mask = b""
    row_bytes = (canvas.width + 31) // 32 * 4
    for cover in reversed(canvas.cover):
        bits = 0
        for c in cover:
            bits = (bits << 1) | (1 if c < 0.5 else 0)
        bits <<= row_bytes * 8 - canvas.width
        mask += bits.to_bytes(row_bytes, "big")
    return info_header(canvas.width, canvas.height * 2, 32, len(colour) + len(mask)) + colour + mask


def icon_file(canvases, cursor_hot_spot=None):
    """An .ico file, or a .cur file when a hot spot is given; pictures follow the directory in order."""
    pictures = [icon_picture(c) for c in canvases]
    data = struct.pack("<HHH", 0, 2 if cursor_hot_spot else 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for canvas, picture in zip(canvases, pictures):
        if cursor_hot_spot:
            planes, bits = cursor_hot_spot
        else:
            planes, bits = 1, 32
        data += struct.pack("<BBBBHHII", canvas.width % 256, canvas.height % 256, 0, 0, planes, bits,
                            len(picture), offset)
        offset += len(picture)
    return data + b"".join(pictures)


def riff_chunk(ident, body):
    return ident + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def ani(frames, hot_spot, jiffies):
    header = struct.pack("<IIIIIIIII", 36, len(frames), len(frames), 0, 0, 0, 0, jiffies, 1)
    info = riff_chunk(b"LIST", b"INFO" + riff_chunk(b"INAM", b"Hourglass\0") + riff_chunk(b"IART", b"Marvoke ZEB\0"))
    icons = b"".join(riff_chunk(b"icon", icon_file([f], hot_spot)) for f in frames)
    body = b"ACON" + info + riff_chunk(b"anih", header) + riff_chunk(b"LIST", b"fram" + icons)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def lzw(indices, min_code_size):
    """GIF LZW: a clear code first, codes least significant bit first, a clear when the table is full."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    acc = nbits = 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    current = b""
    for index in indices:
        extended = current + bytes([index])
        if extended in table:
            current = extended
            continue
        emit(table[current], width)
        table[extended] = next_code
        if next_code == (1 << width) and width < 12:
            width += 1
        next_code += 1
        if next_code == 4096:
            emit(clear, width)
            table, next_code, width = reset()
        current = bytes([index])
    emit(table[current], width)
    emit(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(canvas, palette):
    size_field = max(1, math.ceil(math.log2(len(palette)))) - 1
    colours = 2 << size_field
    table = b"".join(bytes(c) for c in palette) + b"\0\0\0" * (colours - len(palette))
    lookup = {c: i for i, c in enumerate(palette)}
    indices = bytes(lookup[p] for row in canvas.px for p in row)
    min_code_size = max(2, size_field + 1)
    data = lzw(indices, min_code_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", canvas.width, canvas.height, 0x80 | 0x70 | size_field, 0, 0) + table
            + b"," + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0)
            + bytes([min_code_size]) + blocks + b"\0;")


def pcx(canvas):
    """24-bit PCX: three planes of 8 bits, version 5, each plane's line run-length coded on its own."""
    per_line = canvas.width + canvas.width % 2
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, canvas.width - 1, canvas.height - 1, 72, 72)
    header += b"\0" * 48 + struct.pack("<BBHHHH", 0, 3, per_line, 1, 0, 0)
    header += b"\0" * (128 - len(header))
    body = bytearray()
    for row in canvas.px:
        for plane in range(3):
            line = bytes(p[plane] for p in row) + b"\0" * (per_line - canvas.width)
            i = 0
            while i < len(line):
                run = 1
                while i + run < len(line) and run < 63 and line[i + run] == line[i]:
                    run += 1
                if run > 1 or line[i] >= 0xC0:
                    body += bytes([0xC0 | run, line[i]])
                else:
                    body.append(line[i])
                i += run
    return header + bytes(body)


def tga(canvas, top_down):
    """Run-length true-colour TGA (type 10), 24-bit, packets kept within a row."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, canvas.width, canvas.height, 24,
                         0x20 if top_down else 0)
    body = bytearray()
    for row in (canvas.px if top_down else reversed(canvas.px)):
        pixels = [bytes((b, g, r)) for (r, g, b) in row]
        i = 0
        while i < len(pixels):
            run = 1
            while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
                run += 1
            if run > 1:
                body += bytes([0x80 | (run - 1)]) + pixels[i]
                i += run
                continue
            start = i
            while i < len(pixels) and i - start < 128 and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i]):
                i += 1
            body += bytes([i - start - 1]) + b"".join(pixels[start:i])
    return header + bytes(body)


# -------------------------------------------------------------------------------- baseline JPEG

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
          14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
          49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
            47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
# The example Huffman tables of the JPEG standard: code counts per length, then the symbols.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0"
    "2433627282090a161718191a25262728292a3435363738393a434445464748494a"
    "535455565758595a636465666768696a737475767778797a838485868788898a"
    "92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7"
    "c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0"
    "156272d10a162434e125f11718191a262728292a35363738393a434445464748"
    "494a535455565758595a636465666768696a737475767778797a828384858687"
    "88898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3"
    "c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))
for _counts, _symbols in (DC_LUMA, DC_CHROMA, AC_LUMA, AC_CHROMA):
    assert sum(_counts) == len(_symbols)


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled_quant(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in base]


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1) for x in range(8)]
       for u in range(8)]


def fdct(block):
    """Separable forward DCT of 64 samples (already shifted by -128), natural order."""
    rows = [[sum(block[y * 8 + x] * COS[u][x] for x in range(8)) / 2 for u in range(8)] for y in range(8)]
    return [sum(rows[y][u] * COS[v][y] for y in range(8)) / 2 for v in range(8) for u in range(8)]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = self.nbits = 0

    def write(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> shift) & 1)
            self.nbits += 1
            if self.nbits == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # stuffing
                self.acc = self.nbits = 0

    def flush(self):
        while self.nbits:
            self.write(1, 1)


def magnitude(value):
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


def jpeg(canvas, quality=85):
    """Baseline JPEG, components 1 (Y, 2 x 2 sampling), 2 and 3 (Cb, Cr, 1 x 1): 4:2:0."""
    w, h = canvas.width, canvas.height
    pw, ph = (w + 15) // 16 * 16, (h + 15) // 16 * 16

    def sample(x, y):
        return canvas.px[min(y, h - 1)][min(x, w - 1)]

    planes = [[[0.0] * pw for _ in range(ph)] for _ in range(3)]
    for y in range(ph):
        for x in range(pw):
            r, g, b = sample(x, y)
            planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b
            planes[1][y][x] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128
            planes[2][y][x] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128
    chroma = [[[sum(planes[c][2 * y + dy][2 * x + dx] for dy in (0, 1) for dx in (0, 1)) / 4
                for x in range(pw // 2)] for y in range(ph // 2)] for c in (1, 2)]

    quant = [scaled_quant(LUMA_Q, quality), scaled_quant(CHROMA_Q, quality)]
    dc_codes = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac_codes = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    bits = BitWriter()
    predictors = [0, 0, 0]

    def block(plane, bx, by, component):
        table = 0 if component == 0 else 1
        coefficients = fdct([plane[by + y][bx + x] - 128 for y in range(8) for x in range(8)])
        zz = [int(round(coefficients[ZIGZAG[k]] / quant[table][ZIGZAG[k]])) for k in range(64)]
        diff = zz[0] - predictors[component]
        predictors[component] = zz[0]
        size, value = magnitude(diff)
        bits.write(*dc_codes[table][size])
        bits.write(value, size)
        zeros = 0
        for k in range(1, 64):
            if zz[k] == 0:
                zeros += 1
                continue
            while zeros > 15:
                bits.write(*ac_codes[table][0xF0])
                zeros -= 16
            size, value = magnitude(zz[k])
            bits.write(*ac_codes[table][(zeros << 4) | size])
            bits.write(value, size)
            zeros = 0
        if zeros:
            bits.write(*ac_codes[table][0x00])

    for my in range(0, ph, 16):
        for mx in range(0, pw, 16):
            for dy in (0, 8):
                for dx in (0, 8):
                    block(planes[0], mx + dx, my + dy, 0)
            block(chroma[0], mx // 2, my // 2, 1)
            block(chroma[1], mx // 2, my // 2, 2)
    bits.flush()

    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    def dht(klass, number, table):
        counts, symbols = table
        return bytes([klass << 4 | number]) + bytes(counts) + bytes(symbols)

    out = b"\xFF\xD8"
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for number, table in enumerate(quant):
        out += segment(0xDB, bytes([number]) + bytes(table[ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, h, w, 3) + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    out += segment(0xC4, dht(0, 0, DC_LUMA) + dht(1, 0, AC_LUMA) + dht(0, 1, DC_CHROMA) + dht(1, 1, AC_CHROMA))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(bits.out) + b"\xFF\xD9"


# ------------------------------------------------------------------------------------------ pictures

def flag_italy():
    c = Canvas(120, 80)
    c.rect(0, 0, 40, 80, (0, 146, 70))
    c.rect(40, 0, 80, 80, (244, 245, 240))
    c.rect(80, 0, 120, 80, (206, 43, 55))
    return c


def flag_japan():
    c = Canvas(120, 80, (250, 250, 250))
    c.circle(60, 40, 24, (188, 0, 45))
    return c


def traffic_light(size):
    c = Canvas(size, size)
    s = size / 48
    c.rect(14 * s, 1 * s, 34 * s, 47 * s, (40, 40, 44))
    for i, colour in enumerate([(235, 30, 30), (90, 70, 10), (10, 70, 30)]):
        c.circle(24 * s, (9 + i * 15) * s, 6 * s, colour)
    return c


def heart():
    c = Canvas(32, 32)
    red = (210, 20, 40)
    c.circle(10.5, 11, 7, red)
    c.circle(21.5, 11, 7, red)
    c.polygon([(4, 13.5), (28, 13.5), (16, 28)], red)
    return c


def hourglass(step, steps):
    c = Canvas(32, 32)
    wood, glass, sand = (120, 72, 30), (215, 235, 245), (225, 185, 90)
    c.rect(5, 2, 27, 5, wood)
    c.rect(5, 27, 27, 30, wood)
    top = [(8, 5), (24, 5), (17, 16), (15, 16)]
    bottom = [(15, 16), (17, 16), (24, 27), (8, 27)]
    c.polygon(top, glass)
    c.polygon(bottom, glass)
    left = 1 - step / (steps - 1)  # share of the sand still on top
    if left > 0:
        level = 16 - 10 * left
        half = 1 + 7 * (16 - level) / 11
        c.polygon([(16 - half, level), (16 + half, level), (17, 16), (15, 16)], sand)
    if left < 1:
        level = 27 - 9 * (1 - left)
        half = 1 + 8 * (level - 16) / 11
        c.polygon([(16 - half, level), (16 + half, level), (24, 27), (8, 27)], sand)
    if 0 < left < 1:
        c.rect(15.5, 16, 16.5, 27, sand)  # the falling stream
    return c


CHESS = [(240, 217, 181), (181, 136, 99), (60, 40, 25)]


def chessboard():
    c = Canvas(120, 120, CHESS[2])
    for row in range(8):
        for col in range(8):
            x, y = 4 + col * 14, 4 + row * 14
            c.rect(x, y, x + 14, y + 14, CHESS[(row + col) % 2])
    return c


def rainbow():
    c = Canvas(150, 100, (135, 200, 245))
    bands = [(228, 3, 3), (255, 140, 0), (255, 237, 0), (0, 158, 60), (0, 77, 255), (75, 0, 130), (143, 0, 255)]
    cx, cy = 75, 105
    for i, colour in enumerate(bands):
        r = 80 - i * 7
        c.paint(lambda x, y, r=r: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)
    c.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= 31 * 31, (135, 200, 245))
    c.paint(lambda x, y: y > 88, (90, 170, 70))
    return c


def hexagon():
    c = Canvas(100, 100, (255, 255, 255))
    points = [(50 + 44 * math.cos(math.radians(60 * k)), 50 + 44 * math.sin(math.radians(60 * k))) for k in range(6)]
    c.polygon(points, (30, 90, 200))
    inner = [(50 + 36 * math.cos(math.radians(60 * k)), 50 + 36 * math.sin(math.radians(60 * k))) for k in range(6)]
    c.polygon(inner, (120, 170, 240))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "flag.bmp": bmp(flag_italy()),
        "flag-japan.pcx": pcx(flag_japan()),
        "traffic-light.ico": icon_file([traffic_light(48), traffic_light(32)]),
        "heart.cur": icon_file([heart()], cursor_hot_spot=(16, 28)),
        "hourglass.ani": ani([hourglass(i, 4) for i in range(4)], (16, 16), 15),
        "chessboard.gif": gif(chessboard(), CHESS),
        "rainbow.jpg": jpeg(rainbow()),
        "hexagon.tga": tga(hexagon(), top_down=False),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print("%-18s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
