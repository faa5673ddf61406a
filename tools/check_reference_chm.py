#!/usr/bin/env python3
"""Reads the compiled help file as an independent reader does and holds it to the HTML page.

    check_reference_chm.py HELP.chm PAGE.html FOLDER

Debian's chmlib tools (extract_chmLib) unpack every page of HELP.chm into FOLDER. Then:
1. Every page asks the help viewer for its newest document mode (the X-UA-Compatible tag,
   first in the head) and uses only elements and styles that the viewer's old mode knows too,
   so that a viewer that keeps the old mode still draws it right.
2. The topic titles (#STRINGS) and the contents and index hold the titles as the reader reads
   them, no character reference left undecoded; the first topic is the opening.
3. Every action of the catalogue is on exactly one page, and its text there is the text of its
   entry in PAGE.html.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference  # noqa: E402

# The elements of HTML 4.01, which every document mode of the help viewer knows.
KNOWN_ELEMENTS = set("""html head title meta link style script body div span p h1 h2 h3 h4 h5 h6 a ul ol li
    dl dt dd table caption thead tbody tfoot tr td th colgroup col code pre strong em b i u small big sub sup
    br hr img blockquote q cite abbr acronym kbd samp var tt del ins address object param map area form
    input button select option optgroup textarea label fieldset legend noscript iframe""".split())
VOID = {"meta", "link", "br", "hr", "img", "input", "col", "param", "area"}
# Style values an old engine ignores in a way that changes the layout instead of only its looks.
LAYOUT_ONLY_NEW = re.compile(r"display\s*:\s*(flex|inline-flex|grid|inline-grid)|position\s*:\s*sticky|@supports|"
                             r"var\(--|:not\(|:is\(|:where\(")
EDGE_TAG = re.compile(r'<meta\s+http-equiv="X-UA-Compatible"\s+content="IE=edge"\s*/?>', re.I)


class Elements(html.parser.HTMLParser):
    """The elements of a page, the order of the head's first elements, and the text of every
    element whose class is `action`, by its id."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.head, self.actions = [], [], {}
        self._in_head, self._capture, self._depth, self._button = False, None, 0, 0

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        # The HTML page's own controls (its copy buttons) are no part of an entry's text.
        self._button += tag == "button"
        a = dict(attrs)
        if tag == "head":
            self._in_head = True
        elif self._in_head:
            self.head.append((tag, a))
        if self._capture is not None:
            if tag not in VOID:
                self._depth += 1
        elif "action" in (a.get("class") or "").split() and a.get("id"):
            self._capture, self._depth = a["id"], 1
            self.actions[a["id"]] = []

    def handle_endtag(self, tag):
        self._button -= tag == "button"
        if tag == "head":
            self._in_head = False
        if self._capture is not None and tag not in VOID:
            self._depth -= 1
            if self._depth == 0:
                self._capture = None

    def handle_data(self, data):
        if self._capture is not None and not self._button:
            self.actions[self._capture].append(data)

    def text_of(self, name):
        return re.sub(r"\s+", " ", "".join(self.actions[name])).strip()


def read_page(text):
    p = Elements()
    p.feed(text)
    p.close()
    return p


def page_problems(name, text):
    """What keeps a page from reading right in the help viewer's old and new document modes."""
    problems = []
    p = read_page(text)
    first = [t for t, _ in p.head[:1]]
    if not EDGE_TAG.search(text):
        problems.append(f"{name}: no X-UA-Compatible tag asking for IE=edge")
    elif first != ["meta"] or (p.head[0][1].get("http-equiv") or "").lower() != "x-ua-compatible":
        problems.append(f"{name}: the X-UA-Compatible tag is not the first element of the head")
    for tag in sorted(set(p.tags) - KNOWN_ELEMENTS):
        problems.append(f"{name}: the element <{tag}>, which the viewer's old document mode does not know")
    return problems


def style_problems(name, css):
    problems = []
    for rule in re.findall(r"([^{}]+)\{", css):
        for element in re.findall(r"(?:^|[\s,>+~])([a-zA-Z][a-zA-Z0-9]*)", rule):
            if element.lower() not in KNOWN_ELEMENTS:
                problems.append(f"{name}: the style names <{element}>, which the old document mode does not know")
    for m in LAYOUT_ONLY_NEW.finditer(css):
        problems.append(f"{name}: '{m.group(0)}' changes the layout where the old document mode ignores it")
    return problems


def strings_of(data):
    return [s.decode("utf-8", errors="replace") for s in data.split(b"\0") if s]


def main(chm, page, folder):
    problems = []
    tool = shutil.which("extract_chmLib")
    if not tool:
        sys.exit("check_reference_chm: extract_chmLib is not installed (tools/setup.sh installs libchm-bin)")
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    out = subprocess.run([tool, chm, folder], capture_output=True, text=True, timeout=120)
    if out.returncode != 0 or not os.path.isdir(folder):
        sys.exit(f"check_reference_chm: extract_chmLib failed: {out.stdout[-1000:]}{out.stderr[-1000:]}")
    read = lambda n: open(os.path.join(folder, n), "rb").read()
    pages = sorted(n for n in os.listdir(folder) if n.endswith(".htm"))
    headings, actions = reference.read_catalogue()
    if len(pages) != 1 + len(headings):
        problems.append(f"{len(pages)} pages, not the opening and one page for each of {len(headings)} headings")

    chm_text, where = {}, {}
    for name in pages:
        text = read(name).decode("utf-8")
        problems += page_problems(name, text)
        p = read_page(text)
        for action in p.actions:
            if action in where:
                problems.append(f"{action} is on {where[action]} and on {name}")
            where[action] = name
            chm_text[action] = p.text_of(action)
    css = read("reference.css").decode("utf-8")
    problems += style_problems("reference.css", css)

    titles = strings_of(read("#STRINGS"))
    opening = "ovKitR: the author's reference"
    if opening not in titles:
        problems.append(f"no topic is titled {opening!r}; the titles begin {titles[:3]}")
    for name in ("#STRINGS", "#TOPICS", "contents.hhc", "keywords.hhk"):
        data = read(name).decode("utf-8", errors="replace")
        for ref in sorted(set(re.findall(r"&#x?[0-9a-fA-F]+;", data))):
            problems.append(f"{name} keeps the character reference {ref} undecoded")
    contents = read("contents.hhc").decode("utf-8")
    first = re.search(r'<param name="Name" value="([^"]*)">', contents)
    if not first or first.group(1) != opening:
        problems.append(f"the first item of the contents is {first.group(1) if first else None!r}, not {opening!r}")

    reference_page = read_page(open(page, encoding="utf-8").read())
    for a in actions:
        key = reference.anchor(a["name"])
        if key not in chm_text:
            problems.append(f"{a['name']} is on no page of the help file")
        elif key not in reference_page.actions:
            problems.append(f"{a['name']} has no entry in {page}")
        elif chm_text[key] != reference_page.text_of(key):
            mine, theirs = chm_text[key], reference_page.text_of(key)
            at = next((i for i, (x, y) in enumerate(zip(mine, theirs)) if x != y), min(len(mine), len(theirs)))
            problems.append(f"{a['name']}: the help file's text differs from the page's from character {at}: "
                            f"{mine[max(0, at - 40):at + 60]!r} against {theirs[max(0, at - 40):at + 60]!r}")

    for p in problems:
        print(f"check_reference_chm: {p}")
    print(f"check_reference_chm: {len(pages)} pages, {len(chm_text)} entries read through {os.path.basename(tool)}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
