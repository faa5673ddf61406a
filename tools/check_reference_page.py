#!/usr/bin/env python3
"""Opens the reference's HTML page in headless Chromium, as a reader's browser shows it.

    check_reference_page.py PAGE.html SHOT.png

1. The DOM after loading: every link points at an anchor of the page (no link leaves it, none
   is dangling), and the index links every heading and every action of the catalogue.
2. A screenshot (kept as SHOT.png): the page is drawn, with the dark index column on the left
   holding light text and an entry on the light right side holding dark text.
"""
import os
import re
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402

WIDTH, HEIGHT = 1280, 900


def chromium(*args):
    exe = next((p for p in ("/usr/bin/chromium", "/usr/bin/chromium-browser") if os.path.exists(p)), None)
    if not exe:
        sys.exit("check_reference_page: chromium is not installed (tools/setup.sh installs it)")
    # The page is a local file and needs no network; the browser's own update and service
    # requests are switched off here rather than left to a distribution's wrapper script.
    cmd = [exe, "--headless", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
           "--disable-background-networking", "--disable-component-update",
           f"--user-data-dir={os.path.join(os.path.dirname(os.path.abspath(sys.argv[2])), 'chromium-profile')}"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
    out = subprocess.run(cmd + list(args), capture_output=True, timeout=120)
    if out.returncode != 0:
        sys.exit(f"check_reference_page: chromium failed ({out.returncode}): {out.stderr.decode(errors='replace')[-2000:]}")
    return out.stdout.decode("utf-8", errors="replace")


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"check_reference_page: {path} is not a PNG file")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit(f"check_reference_page: unexpected PNG form (depth {depth}, colour {colour})")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    pixel = lambda x, y: tuple(rows[y][x * channels:x * channels + 3])
    return width, height, pixel


def main(page, shot):
    problems = []
    headings, actions = reference.read_catalogue()
    url = "file://" + os.path.abspath(page)

    dom = chromium("--dump-dom", url)
    ids = set(re.findall(r'\sid="([^"]+)"', dom))
    hrefs = re.findall(r'\shref="([^"]*)"', dom)
    for h in hrefs:
        if not h.startswith("#"):
            problems.append(f"a link leaves the page: {h}")
        elif h[1:] not in ids:
            problems.append(f"a link points at no anchor: {h}")
    nav = dom.split('<nav id="index">', 1)[-1].split("</nav>", 1)[0]
    index = set(re.findall(r'href="#([^"]+)"', nav))
    for a in actions:
        if reference.anchor(a["name"]) not in index:
            problems.append(f"the index does not link {a['name']}")
    for h in headings:
        if reference.heading_anchor(h) not in index:
            problems.append(f"the index does not link the heading {h['text']}")

    if os.path.exists(shot):
        os.remove(shot)
    chromium(f"--window-size={WIDTH},{HEIGHT}", f"--screenshot={os.path.abspath(shot)}", url)
    width, height, pixel = read_png(shot)
    if (width, height) != (WIDTH, HEIGHT):
        problems.append(f"the screenshot is {width}x{height}, not {WIDTH}x{HEIGHT}")
    else:
        def region(x0, x1, y0, y1):
            return [pixel(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2)]
        dark = lambda p: sum(p) < 200
        light = lambda p: sum(p) > 600
        index_column = region(10, 250, 40, 880)
        body = region(320, 1200, 380, 880)
        # The index: a dark column with light text on it.
        if sum(map(dark, index_column)) < len(index_column) * 0.5:
            problems.append("the index column is not drawn")
        if sum(map(light, index_column)) < 200:
            problems.append("the index column shows no text")
        # An entry: a light area with dark text and its parameter table.
        if sum(map(light, body)) < len(body) * 0.5:
            problems.append("the entries' area is not drawn")
        if sum(map(dark, body)) < 500:
            problems.append("the entries' area shows no text")
        if len(set(region(0, width, 0, height))) < 50:
            problems.append("the screenshot is nearly uniform: nothing was rendered")

    for p in problems:
        print(f"check_reference_page: {p}")
    print(f"check_reference_page: {len(hrefs)} links, {len(ids)} anchors, screenshot {shot}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
