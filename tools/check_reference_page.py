#!/usr/bin/env python3
"""Opens the reference's HTML page in headless Chromium, as a reader's browser shows it.

    check_reference_page.py PAGE.html SHOT.png

1. The DOM after loading: every link points at an anchor of the page (no link leaves it, none
   is dangling), and the index links every heading and every action of the catalogue.
2. A screenshot (kept as SHOT.png): the page is drawn, with the dark index column on the left
   holding light text and an entry on the light right side holding dark text.
3. The page driven as a reader drives it, through the browser's own debugging pipe: "/" puts
   the cursor in the search box, typing finds the entries (a table of queries and the entry each
   must show first, with the words found under it) and filters the index as one types, Esc
   brings every entry back; a copy button puts an example's lines on the clipboard; the A to Z
   list names every action; scrolling to an entry marks it in the index; at 400 pixels wide
   the index folds away behind its button and nothing is wider than the screen; printed, the
   index and the box are gone and every entry is there.
"""
import json
import os
import re
import struct
import subprocess
import sys
import time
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


class Browser:
    """Headless Chromium driven over --remote-debugging-pipe (requests on fd 3, answers on fd 4)."""

    def __init__(self, profile):
        exe = next((p for p in ("/usr/lib/chromium/chromium", "/usr/bin/chromium", "/usr/bin/chromium-browser")
                    if os.path.exists(p)), None)
        if not exe:
            sys.exit("check_reference_page: chromium is not installed (tools/setup.sh installs it)")
        to_browser, self._out = os.pipe()
        self._in, from_browser = os.pipe()

        def pipes():
            a, b = os.dup(to_browser), os.dup(from_browser)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)

        cmd = [exe, "--headless", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--remote-debugging-pipe",
               f"--user-data-dir={profile}", "about:blank"]
        if os.geteuid() == 0:
            cmd.append("--no-sandbox")
        self.proc = subprocess.Popen(cmd, preexec_fn=pipes, close_fds=False, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self._buf, self._id, self.session = b"", 0, None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]

    def call(self, method, **params):
        self._id += 1
        msg = {"id": self._id, "method": method, "params": params}
        if self.session:
            msg["sessionId"] = self.session
        os.write(self._out, json.dumps(msg).encode() + b"\0")
        while True:
            while b"\0" in self._buf:
                raw, self._buf = self._buf.split(b"\0", 1)
                answer = json.loads(raw)
                if answer.get("id") == self._id:
                    if "error" in answer:
                        raise RuntimeError(f"{method}: {answer['error']}")
                    return answer.get("result", {})
            chunk = os.read(self._in, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self._buf += chunk

    def js(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return r.get("result", {}).get("value")

    def open(self, url, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
        self.call("Page.enable")
        self.call("Page.navigate", url=url)
        for _ in range(200):
            if self.js("document.readyState") == "complete":
                return
            time.sleep(0.05)
        raise RuntimeError("the page did not load")

    def key(self, key, code, text=None, vk=0):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk}
            if text and kind == "keyDown":
                params["text"] = text
            self.call("Input.dispatchKeyEvent", **params)

    def type(self, text):
        for ch in text:
            self.key(ch, "Key" + ch.upper() if ch.isalpha() else "", text=ch, vk=ord(ch.upper()))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


# The index is a fixed column: whether it shows is its computed display, not its offset parent.
INDEX_SHOWN = "getComputedStyle(document.getElementById('index')).display !== 'none'"


def drive(url, profile, actions):
    """The checks of a reader at the keyboard, at 1280 and at 400 pixels, and in print."""
    problems = []
    b = Browser(profile)
    try:
        b.open(url, 1280, 900)
        visible = "[...document.querySelectorAll('section.action')].filter(s => s.offsetParent !== null).map(s => s.id)"
        total = len(actions)
        if len(b.js(visible)) != total:
            problems.append(f"at first {len(b.js(visible))} entries show, not {total}")
        b.key("/", "Slash", text="/", vk=191)
        if b.js("document.activeElement && document.activeElement.id") != "search":
            problems.append('"/" does not put the cursor in the search box')
        if b.js("document.getElementById('search').value") != "":
            problems.append('"/" was typed into the box instead of moving the cursor there')
        b.type("base64")
        shown = b.js(visible)
        want = sorted(a.lower() for a in actions if "base64" in a.lower())
        if sorted(shown) != want:
            problems.append(f"typing base64 shows {len(shown)} entries {shown[:8]}, not {want}")
        # The four found are shown first, in the page's order of hits.
        if b.js("[...document.querySelectorAll('#results section.action')].map(s => s.id)")[:4] != \
                [a.lower() for a in actions if "base64" in a.lower()]:
            problems.append("typing base64 does not list the four Base64 actions first, in catalogue order")
        index = b.js("[...document.querySelectorAll('nav li')].filter(l => l.offsetParent !== null)"
                     ".map(l => l.textContent)")
        if sorted(i.lower() for i in index) != want:
            problems.append(f"typing base64 leaves the index showing {len(index)} entries {index[:8]}")
        if "4 of" not in (b.js("document.getElementById('found').textContent") or ""):
            problems.append("the count beside the box does not say how many entries were found")
        b.type("zz")
        if b.js(visible) or b.js("document.getElementById('nothing').offsetParent === null"):
            problems.append("a text no entry has does not empty the list and say so")
        b.key("Escape", "Escape", vk=27)
        if len(b.js(visible)) != total:
            problems.append("Esc does not bring every entry back")
        if b.js(visible) != [a.lower() for a in actions]:
            problems.append("after Esc the entries are not back in the catalogue's order")
        problems += search_table(b, visible)
        if b.js(visible) != [a.lower() for a in actions]:
            problems.append("after the searches and Esc the entries are not back in the catalogue's order")
        # The index marks the entry being read.
        b.js("document.getElementById('ovfilesize').scrollIntoView(); window.dispatchEvent(new Event('scroll'))")
        time.sleep(0.2)
        marked = b.js("[...document.querySelectorAll('nav a.here')].map(a => a.textContent)")
        if marked != ["ovFileSize"]:
            problems.append(f"scrolled to ovFileSize, the index marks {marked}")
        if b.js("(() => { const a = document.querySelector('nav a.here'), n = document.getElementById('index');"
                " const r = a.getBoundingClientRect(), m = n.getBoundingClientRect();"
                " return r.top >= m.top && r.bottom <= m.bottom; })()") is not True:
            problems.append("the marked entry is scrolled out of the index's sight")

        problems += copy_buttons(b)
        problems += a_to_z(b, actions)

        # A narrow screen: the index folds away behind its button, nothing is wider than the screen.
        b.open(url, 400, 800)
        if b.js(INDEX_SHOWN):
            problems.append("at 400 pixels the index does not fold away")
        if b.js("document.getElementById('index-toggle').offsetParent === null"):
            problems.append("at 400 pixels there is no button for the index")
        wide = b.js("document.documentElement.scrollWidth")
        if wide > 400:
            problems.append(f"at 400 pixels the page is {wide} pixels wide")
        b.js("document.getElementById('index-toggle').click()")
        if not b.js(INDEX_SHOWN):
            problems.append("at 400 pixels the index button does not show the index")
        b.js("document.querySelector('nav a[data-action=ovleftstr]').click()")
        if b.js(INDEX_SHOWN):
            problems.append("at 400 pixels choosing an entry in the index leaves the index over the page")
        if abs(b.js("document.getElementById('ovleftstr').getBoundingClientRect().top") or 999) > 120:
            problems.append("at 400 pixels choosing ovLeftStr in the index does not go to its entry")

        # In print: no index, no box, every entry, none split across pages.
        b.open(url, 1280, 900)
        b.type("")
        b.js("document.getElementById('search').value = 'base64';"
             "document.getElementById('search').dispatchEvent(new Event('input'))")
        b.call("Emulation.setEmulatedMedia", media="print")
        for part in ("index", "bar", "found"):
            if b.js(f"getComputedStyle(document.getElementById('{part}')).display") != "none":
                problems.append(f"in print the {part} is shown")
        if len(b.js(visible)) != total:
            problems.append("in print a filtered page does not print every entry")
        if b.js("getComputedStyle(document.querySelector('section.action')).breakInside") != "avoid":
            problems.append("in print an entry may be split across pages")
        pdf = b.call("Page.printToPDF", printBackground=False)
        if len(pdf.get("data", "")) < 10000:
            problems.append("printing gives no document")
    finally:
        b.close()
    return problems


# What an author types and the entry that must come first, with the words the page must show
# under it: a word of the description finds its action (delete, temporary), a heading's name
# lists its actions, a word found at a word's start ranks before one found inside a word (ini
# is the start of "initial" before the middle of "begining"), the name before the hint before
# the rest, both spellings of colour.
QUERIES = [
    ("delete", "ovWipeFile", "\u201cdeleting\u201d in the hint"),
    ("temporary", "ovTempFilePath", "\u201ctemporary\u201d in the description"),
    ("strings", "ovStartsStr", "\u201cStrings\u201d in the heading"),
    ("ini", "ovFontDialog", "\u201cinitial\u201d in the parameters"),
    ("clipboard", "ovFilesToClipboard", "\u201cClipboard\u201d in the name"),
    ("screen shot", "ovScreenShot", "\u201cShot\u201d in the name"),
    ("shortcut", "ovAddShortcut", "in the name"),
    ("window position", "ovGetWindowPos", "\u201cposition\u201d in the hint"),
    ("ping", "ovIsHostAlive", "\u201cping\u201d in the hint"),
    ("recycle bin", "ovFileOperation", "\u201crecycle\u201d in the parameters"),
    ("nbp files", "ovNbpName", "\u201cFiles\u201d in the heading"),
    ("date and time", "ovEncodeDate", "\u201cDate\u201d in the name"),
    ("taskbar", "ovHideFromTaskbar", "in the name"),
    ("sleep", "ovDisableSleep", "in the name"),
    ("colour", "ovColorDialog", "\u201cColor\u201d in the name"),
    ("unique", "ovGUIDStr", "in the hint"),
    ("hex", "ovDecimalToHex", "in the name"),
    ("mouse position", "ovGetMousePos", "in the name"),
]


def search_table(b, visible):
    """Each query typed into the box as a reader types it; its first hit and the words shown."""
    problems = []
    hits = ("[...document.querySelectorAll('#results section.action')].filter(s => s.offsetParent !== null)"
            ".map(s => [s.id, s.querySelector('.found-words').textContent])")
    for query, first, words in QUERIES:
        b.key("Escape", "Escape", vk=27)
        b.type(query)
        got = b.js(hits) or []
        if not got or got[0][0] != first.lower():
            problems.append(f"typing {query!r}: the first hit is {got[0][0] if got else None}, not {first}")
        elif words not in got[0][1]:
            problems.append(f"typing {query!r}: under {first} the page shows {got[0][1]!r}, not {words!r}")
        if len(got) != len(b.js(visible)):
            problems.append(f"typing {query!r}: {len(b.js(visible))} entries show, {len(got)} of them as hits")
    # Word starts before word middles: for "ini" every hit through the start of a word comes
    # before the hints' "begining".
    b.key("Escape", "Escape", vk=27)
    b.type("ini")
    order = [i for i, w in b.js(hits)]
    if "ovleftstr" in order and "ovfontdialog" in order and order.index("ovleftstr") < order.index("ovfontdialog"):
        problems.append("typing 'ini': the middle of a word ranks before the start of one")
    b.key("Escape", "Escape", vk=27)
    print("check_reference_page: the search's first hits:")
    for query, first, _ in QUERIES:
        print(f"  {query!r:18} -> {first}")
    return problems


def copy_buttons(b):
    """Every example's lines have a copy button; a click puts exactly those lines, with
    Windows line ends, on the clipboard."""
    problems = []
    headings, actions = reference.read_catalogue()
    entries = reference.read_entries()
    examples = sum(len(e["examples"]) for e in entries.values())
    buttons = b.js("document.querySelectorAll('section.action .lines button.copy').length")
    if buttons != examples:
        problems.append(f"{buttons} copy buttons on the entries' examples, not {examples}")
    recipes = reference.read_recipes()
    shown = b.js("[...document.querySelectorAll('#how-do-i div.recipe')].map(r => "
                 "[r.querySelector('h3').textContent, r.querySelectorAll('.lines button.copy').length])")
    if shown != [[reference.recipe_title(r), 1] for r in recipes]:
        problems.append(f"the How do I part shows {shown[:3]}..., not the {len(recipes)} recipes each with a copy button")
    b.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
    for name, ex in [("ovLeftStr", entries["ovLeftStr"]["examples"][0]),
                     ("ovFileOperation", entries["ovFileOperation"]["examples"][0]),
                     ("how-2", recipes[1])]:
        _, script, _ = reference.example_view(ex)
        want = "\r\n".join(script)
        where = b.js(f"(() => {{ const x = document.querySelector('#{name.lower()} button.copy');"
                     " x.scrollIntoView({block: 'center'}); const r = x.getBoundingClientRect();"
                     " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            b.call("Input.dispatchMouseEvent", type=kind, x=where[0], y=where[1], button="left", clickCount=1)
        time.sleep(0.3)
        got = b.call("Runtime.evaluate", expression="navigator.clipboard.readText()", awaitPromise=True,
                     returnByValue=True).get("result", {}).get("value")
        if got != want:
            problems.append(f"the copy button of {name}'s first example copies {got!r}, not {want!r}")
        if b.js(f"document.querySelector('#{name.lower()} button.copy').textContent") != "Copied":
            problems.append(f"the copy button of {name} does not say that it copied")
    return problems


def a_to_z(b, actions):
    """The page's list of every action by its name, A to Z, each a link to its entry."""
    listed = b.js("[...document.querySelectorAll('#a-z dd a')].map(a => [a.textContent, a.getAttribute('href')])")
    want = sorted(actions, key=lambda n: n[2:].lower())
    problems = []
    if [n for n, _ in listed] != want:
        problems.append(f"the A to Z list holds {len(listed)} names, not the {len(want)} actions in order")
    for n, href in listed:
        if href != "#" + reference.anchor(n):
            problems.append(f"the A to Z list links {n} to {href}")
    letters = b.js("[...document.querySelectorAll('#a-z dt')].map(d => d.textContent).join('')")
    if letters != "".join(sorted({n[2].upper() for n in actions})):
        problems.append(f"the A to Z list's letters are {letters}")
    return problems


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

    profile = os.path.join(os.path.dirname(os.path.abspath(shot)), "chromium-profile-driven")
    problems += drive(url, profile, [a["name"] for a in actions])

    for p in problems:
        print(f"check_reference_page: {p}")
    print(f"check_reference_page: {len(hrefs)} links, {len(ids)} anchors, screenshot {shot}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
