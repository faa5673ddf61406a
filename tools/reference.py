#!/usr/bin/env python3
"""The author's reference of ovKitR, built from one source.

Names, hints, headings and parameter kinds come from src/frame/catalogue.def (the list the
module itself is built from); the prose and the examples come from the entries in
src/frame/reference/*.ref, one entry per action. This script checks that the two agree and
writes the reference as Markdown, as one HTML page, and as a plain list of the examples for
the test that runs them against the module.

    reference.py check  [--md FILE]            agreement checks; FILE (if given) must be current
    reference.py build  --md FILE --html FILE --examples FILE [--check-md]
    reference.py write                          rewrite docs/reference.md in the source tree
    reference.py chm    --dir FOLDER            the compiled help file's sources (pages, contents,
                                                index, project) for chmcmd

Entry syntax (a line beginning with @ starts a field; other lines continue it):

    @action ovLeftStr
    One or more lines of description (Markdown).
    @param Text text: what it is            (kind: text, number or variable; in order)
    @writes: which variables receive what, in which order
    @answers: what the action returns to the host
    @fail: one failure and its LastError text   (repeatable; "@fail: none" for none)
    @remark: behaviour that surprises            (repeatable)
    @example: a title
      given Name = value          a publication variable before the lines run, for a value no SetVar line can hold
                                  (escapes: \\r \\n \\t \\" \\\\ \\xNN; any other backslash is itself); any
                                  other value is set as the author sets it: > SetVar "[Name]" "value"
      given file NAME = content   a file in the example's folder
      given subroutines = a\\r\\nb  the host's list of subroutines
      given windows               the publication's windows exist
      given foreground            ... and its main window is in front
      given process waiter.exe    a harmless program runs under that name; "ended": it has ended
      > ovLeftStr "Hello" "2" "Result"      a host script line
      Result = He                 a variable write, in order (every write is listed)
      Result ~ ^He$               a write whose value matches an ECMAScript expression
      script: SaveVariables "x"   a script line the module sends to the host, in order
      script matches: ^Save       a script line matching an ECMAScript expression
      answer 0                    what the last action line answered (1 when not given)
      file NAME = content         a file's content afterwards; "file NAME ~ regex"; "nofile NAME"
      not run: reason             shown to the author, not executed (needs a person, ...)
      dialog: ok                  the dialog the action shows is closed with OK (or cancel) by the test
      area: drag 10 10 110 60 enter  the user's mouse and keys on the screen-area form (or: area: escape)
      given recorder ExitWindowsEx  the system call is recorded by the test instead of made
      called ExitWindowsEx(5, 0)  ... and was called so, in order
      ...                         any number of writes (for lists whose length depends on the machine)
      given handle Window         the variable Window holds the publication window's handle
  A value {system N} stands for the system's message for error code N.

In examples, [Folder] is the example's own working folder (full path, no trailing backslash);
it is also the current directory. [Plugins] is a folder that holds the small plug-in fx_host.nbr,
[Help] one that holds the small compiled help file help.chm.
"""
import html
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, "src", "frame", "catalogue.def")
ENTRIES = os.path.join(ROOT, "src", "frame", "reference")
KINDS = {1: "text", 3: "number", 6: "variable"}


class Error(Exception):
    pass


def c_string(body):
    """The value of a C string literal's body (the escapes catalogue.def uses)."""
    out, i = [], 0
    while i < len(body):
        ch = body[i]
        if ch == "\\" and i + 1 < len(body):
            nxt = body[i + 1]
            if nxt == "x":
                m = re.match(r"[0-9a-fA-F]{1,2}", body[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(nxt, nxt))
            i += 2
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def read_catalogue(path=CATALOGUE):
    headings, actions = [], []
    for number, line in enumerate(open(path, encoding="latin-1"), 1):
        line = line.strip()
        m = re.match(r'OV_HEADING\((\d+),\s*"((?:[^"\\]|\\.)*)"\)$', line)
        if m:
            headings.append({"number": int(m.group(1)), "text": c_string(m.group(2)), "actions": []})
            continue
        m = re.match(r'OV_ACTION\((\d+),\s*(\w+),\s*(\w+),\s*"((?:[^"\\]|\\.)*)"((?:,\s*\d+)*)\)$', line)
        if m:
            codes = [int(c) for c in re.findall(r"\d+", m.group(5))]
            action = {"number": int(m.group(1)), "name": m.group(2), "hint": c_string(m.group(4)),
                      "codes": codes, "heading": headings[-1]}
            actions.append(action)
            headings[-1]["actions"].append(action)
            continue
        if line:
            raise Error(f"{path}:{number}: cannot read the line: {line}")
    return headings, actions


FIELD = re.compile(r"@(\w+)(.*)$")


def read_entries(folder=ENTRIES):
    entries, where = {}, {}
    files = sorted(f for f in os.listdir(folder) if f.endswith(".ref"))
    if not files:
        raise Error(f"{folder}: no entries")
    for name in files:
        path = os.path.join(folder, name)
        entry = None
        field = None
        for number, raw in enumerate(open(path, encoding="utf-8"), 1):
            line = raw.rstrip("\n")
            at = f"{name}:{number}"
            m = FIELD.match(line)
            if m:
                key, rest = m.group(1), m.group(2)
                if key == "action":
                    act = rest.strip()
                    if act in entries:
                        raise Error(f"{at}: a second entry for {act} (the first is at {where[act]})")
                    entry = {"name": act, "text": [], "params": [], "writes": [], "answers": [], "fail": [],
                             "remark": [], "examples": [], "see": [], "at": at}
                    entries[act] = entry
                    where[act] = at
                    field = entry["text"]
                    continue
                if entry is None:
                    raise Error(f"{at}: a field before the first @action")
                if key == "param":
                    pm = re.match(r"\s+(\S+)\s+(text|number|variable):\s*(.*)$", rest)
                    if not pm:
                        raise Error(f"{at}: a parameter is '@param Name kind: meaning' (kind text, number or variable)")
                    field = [pm.group(3)]
                    entry["params"].append({"name": pm.group(1), "kind": pm.group(2), "text": field, "at": at})
                    continue
                if key in ("empty", "default"):
                    if not entry["params"] or not rest.startswith(":"):
                        raise Error(f"{at}: @{key} takes a colon and follows the @param it belongs to")
                    if key in entry["params"][-1]:
                        raise Error(f"{at}: a second @{key} for {entry['params'][-1]['name']}")
                    field = [rest[1:].strip()]
                    entry["params"][-1][key] = field
                    continue
                if key == "see":
                    if not rest.startswith(":"):
                        raise Error(f"{at}: @see takes a colon and action names")
                    entry["see"] += [(n, at) for n in re.split(r"[,\s]+", rest[1:]) if n]
                    field = None
                    continue
                if key in ("writes", "answers", "fail", "remark"):
                    if not rest.startswith(":"):
                        raise Error(f"{at}: @{key} takes a colon")
                    field = [rest[1:].strip()]
                    if key in ("writes", "answers") and entry[key]:
                        raise Error(f"{at}: a second @{key} in {entry['name']}")
                    entry[key].append(field)
                    continue
                if key == "example":
                    if not rest.startswith(":"):
                        raise Error(f"{at}: @example takes a colon and a title")
                    example = {"title": rest[1:].strip(), "lines": [], "at": at, "action": entry["name"]}
                    entry["examples"].append(example)
                    field = example["lines"]
                    continue
                raise Error(f"{at}: unknown field @{key}")
            if entry is None:
                if line.strip() and not line.startswith("//"):
                    raise Error(f"{at}: text before the first @action")
                continue
            if entry["examples"] and field is entry["examples"][-1]["lines"]:
                if line.strip():
                    field.append((line.strip(), at))
            elif field is None:
                if line.strip():
                    raise Error(f"{at}: @see takes its names on one line")
            else:
                field.append(line)
    return entries


def para(lines):
    """A field's lines as Markdown: continuation lines join; blank lines separate paragraphs."""
    text = "\n".join(lines).strip()
    return re.sub(r"[ \t]*\n(?!\n|\s*[-*] |\s*\|)[ \t]*", " ", text)


EXAMPLE_LINE = re.compile(
    r"^(?:(?P<given>given\s+.*)|>\s*(?P<run>.+)|(?P<script>script(?: matches)?:\s*.*)|answer\s+(?P<answer>-?\d+)"
    r"|(?P<file>(?:file|nofile)\s+.*)|not run:\s*(?P<notrun>.+)|dialog:\s*(?P<dialog>ok|cancel)|area:\s*(?P<area>.+)"
    r"|called\s+(?P<called>\w+\(.*\))|(?P<any>\.\.\.)|(?P<ended>ended)"
    r"|(?P<var>[\w\[\]]+)\s+(?P<op>=|~)(?:\s(?P<value>.*))?$)$")


SHOWN = " :: "


def test_part(text):
    """An example line as the test reads it: without the words shown to the reader."""
    return text.split(SHOWN, 1)[0].rstrip()


def shown_part(text):
    """What the reader is shown for a line the test checks by a pattern (after ' :: ')."""
    return text.split(SHOWN, 1)[1].strip() if SHOWN in text else None


def failing(ex):
    """True when the example shows a failure or a refusal (an answer 0, Cancel, Esc)."""
    for text, _ in ex["lines"]:
        t = test_part(text)
        if re.match(r"answer\s+0$", t) or t == "dialog: cancel" or re.match(r"area:.*\bescape\b", t):
            return True
    return False


def split_params(line):
    m = re.match(r'\s*(\S+?)((?:\s+"[^"]*")*)\s*$', line)
    if not m or m.group(1).startswith('"'):
        return None, None
    return m.group(1), re.findall(r'"([^"]*)"', m.group(2))


SCRIPT_WORDS = {"setvar": 2, "savevariables": 1, "clearvariables": 1, "definevar": 5}


def lines_problems(ex, lower, kind):
    """What keeps the lines of an example or recipe (`kind`) from being run by the test and
    read by the author: a line the test cannot read, a pattern without the reader's words, a
    variable set otherwise than by the SetVar line an author types, a script line of no action
    or with the wrong number of parameters, a word of the tests shown. Also the action lines
    run, as the actions' names (SetVar and the host's other lines as they are written)."""
    problems, runs = [], []
    for full, at in ex["lines"]:
        text = test_part(full)
        m = EXAMPLE_LINE.match(text)
        if not m:
            problems.append(f"{at}: cannot read the {kind} line: {text}")
            continue
        patterned = m.group("op") == "~" or text.startswith(("script matches", "called ")) or \
            (m.group("file") and re.match(r"file\s+\S+\s+~", text))
        if patterned and not shown_part(full):
            problems.append(f"{at}: a line checked by a pattern or a recorded call needs ' :: ' and "
                            "what the reader is shown instead")
        given = m.group("given")
        if given and re.match(r"given\s+(?!file\s|subroutines\s)\S+ = ", given):
            var, _, value = given[len("given"):].strip().partition(" = ")
            if not re.search(r'\\[rnt"\\]|\\x[0-9A-Fa-f]{2}|"', value):
                problems.append(f'{at}: set {var} as the author does, with a script line: '
                                f'> SetVar "[{var}]" "{value}"')
        if m.group("run"):
            word, params = split_params(m.group("run"))
            if word is None:
                problems.append(f"{at}: cannot read the script line: {m.group('run')}")
                continue
            target = lower.get(word.lower())
            count = len(target["codes"]) if target else SCRIPT_WORDS.get(word.lower())
            runs.append(target["name"] if target else word)
            if count is None:
                problems.append(f"{at}: the {kind} runs {word}, which is no action of the module")
            elif len(params) != count:
                problems.append(f"{at}: {word} takes {count} parameter(s), the {kind} gives {len(params)}")
    if not problems:
        given, script, writes = example_view(ex)
        said = "\n".join([ex["title"], para(ex.get("text", []))] + given + script + writes)
        for word in TEST_WORDS:
            if word.lower() in said.lower():
                problems.append(f"{ex['at']}: the reader would see '{word}' in the {kind} {ex['title']}")
    return problems, runs


def check(headings, actions, entries):
    problems = []
    by_name = {a["name"]: a for a in actions}
    lower = {a["name"].lower(): a for a in actions}
    for a in actions:
        if a["name"] not in entries:
            problems.append(f"{a['name']} (action {a['number']}) has no entry")
    for name, e in entries.items():
        a = by_name.get(name)
        if not a:
            problems.append(f"{e['at']}: the entry {name} names no action of the catalogue")
            continue
        kinds = [p["kind"] for p in e["params"]]
        want = [KINDS.get(c, f"code {c}") for c in a["codes"]]
        if kinds != want:
            problems.append(f"{e['at']}: {name} has the parameters ({', '.join(kinds) or 'none'}) "
                            f"but the catalogue declares ({', '.join(want) or 'none'})")
        if not para(e["text"]):
            problems.append(f"{e['at']}: {name} has no description")
        for f in ("writes", "answers"):
            if not e[f]:
                problems.append(f"{e['at']}: {name} has no @{f}")
        if not e["fail"]:
            problems.append(f"{e['at']}: {name} names no failure (write '@fail: none' when it never fails)")
        if not e["examples"]:
            problems.append(f"{e['at']}: {name} has no example")
        elif failing(e["examples"][0]):
            problems.append(f"{e['examples'][0]['at']}: the first example of {name} shows a failure or a Cancel: "
                            "show a success first")
        if not e["see"]:
            problems.append(f"{e['at']}: {name} has no @see (the actions used with it)")
        for other, at in e["see"]:
            if other not in by_name:
                problems.append(f"{at}: @see names {other}, which is no action of the catalogue")
            elif other == name:
                problems.append(f"{at}: {name} names itself in @see")
        for ex in e["examples"]:
            found, runs = lines_problems(ex, lower, "example")
            problems += found
            if found:
                continue
            if not runs:
                problems.append(f"{ex['at']}: the example runs no script line")
            problems += role_problems(e, ex, variable_roles(e))
            if name not in runs:
                problems.append(f"{ex['at']}: the example of {name} does not run {name}")
    return problems


# Words that name the same thing in the entries and in the examples' words: an example that
# says "last read" speaks of the access time.
SAME_THING = {"read": "access", "opened": "access", "accessed": "access",
              "written": "modification", "modified": "modification", "changed": "modification",
              "made": "creation", "created": "creation", "wide": "width", "tall": "height", "high": "height"}
# Words that say nothing about which variable holds what.
PLAIN_WORDS = set("""the and then that this with when was for its any one are not all such same form
    receives receive into holds hold value values text base name number numbers order also
    each from only which what where after before given more than first last time times""".split())


def role_words(text):
    words = re.findall(r"[a-z]+", re.sub(r"([a-z])([A-Z])", r"\1 \2", text).lower())
    return {SAME_THING.get(w, w) for w in words if len(w) >= 3 and w not in PLAIN_WORDS}


def variable_roles(e):
    """What the entry says each of its variables receives: {key: words}, a key being a variable
    parameter's name or, for a family, the name with its index (Times1)."""
    names = [p["name"] for p in e["params"] if p["kind"] == "variable"]
    if not names:
        return {}
    token = re.compile(r"\b(" + "|".join(map(re.escape, sorted(names, key=len, reverse=True))) + r")(\d*)\b")
    roles = {}

    def add(key, text):
        # A variable's own name says what it holds (Count, Width).
        base = token.match(key).group(1)
        roles.setdefault(key, set()).update(role_words(base) | role_words(re.sub(r"`[^`]*`", " ", text)))

    texts = [(p["name"], para(p["text"])) for p in e["params"] if p["kind"] == "variable"]
    texts.append((None, para(e["writes"][0])))
    for owner, text in texts:
        marks = list(token.finditer(text))
        if owner and (not marks or marks[0].start() > 0):
            add(owner, text[:marks[0].start()] if marks else text)
        segments = []
        for i, m in enumerate(marks):
            end = marks[i + 1].start() if i + 1 < len(marks) else len(text)
            segments.append((m.group(1) + m.group(2), re.split(r"[;.]\s", text[m.end():end] + " ", 1)[0]))
        # "Memory1 total and Memory2 available physical memory": the two share what follows.
        for i in range(len(segments) - 2, -1, -1):
            if re.search(r"\b(and|or|to)\s*$", segments[i][1]):
                segments[i] = (segments[i][0], segments[i][1] + " " + segments[i + 1][1])
        for key, segment in segments:
            add(key, segment)
    return roles


def role_problems(e, ex, roles):
    """An example's words about a variable (what the reader is shown for a write, the name it
    gives the variable) that the entry gives to another of its variables."""
    problems = []
    params = [p for p in e["params"]]
    bound = {}
    for full, _ in ex["lines"]:
        m = EXAMPLE_LINE.match(test_part(full))
        if m and m.group("run"):
            word, args = split_params(m.group("run"))
            if word == e["name"] and args and len(args) == len(params):
                for p, arg in zip(params, args):
                    if p["kind"] == "variable" and arg.strip("[]"):
                        bound[arg.strip("[]").lower()] = p["name"]
    if not bound:
        return problems
    said = {}
    for example_name, param in bound.items():
        said.setdefault(param, set()).update(role_words(example_name))
    for full, at in ex["lines"]:
        m = EXAMPLE_LINE.match(test_part(full))
        if not m or not m.group("var") or not shown_part(full):
            continue
        var = m.group("var").strip("[]").lower()
        for example_name in sorted(bound, key=len, reverse=True):
            if var.startswith(example_name) and var[len(example_name):].isdigit() | (var == example_name):
                said.setdefault((bound[example_name] + var[len(example_name):], at), set()).update(
                    role_words(shown_part(full)))
                break
    for key, words in said.items():
        key, at = key if isinstance(key, tuple) else (key, ex["at"])
        own = roles.get(key)
        if own is None or not words:
            continue
        others = set().union(*(w for k, w in roles.items() if k != key)) - own
        wrong = words & others
        if wrong and not words & own:
            holders = sorted(k for k, w in roles.items() if k != key and w & wrong)
            problems.append(f"{at}: the example's words for {key} ({', '.join(sorted(wrong))}) are what the "
                            f"entry's Writes give {', '.join(holders)}")
    return problems


def anchor(name):
    return name.lower()


def heading_anchor(h):
    return "h-" + re.sub(r"[^a-z0-9]+", "-", h["text"].lower()).strip("-")


# The examples run in a folder of the tests' own, with small plug-in and help files of theirs;
# the reader sees the folder and the files of a publication instead.
DISPLAY = [("[Plugins]\\fx_host.nbr", "C:\\MyPub\\Plugins\\Sample.nbr"), ("fx_host", "Sample"),
           ("[Help]\\help.chm", "C:\\MyPub\\Manual.chm"), ("[Folder]", "C:\\MyPub"),
           ("ovkit-waiter.exe", "Timer.exe"), ("OVKIT-WAITER.EXE", "TIMER.EXE")]
# Words of the tests' own that the reader's page never shows (its examples say what a user
# sees instead); the check fails on any of them in the text of an example.
TEST_WORDS = ["[Folder]", "[Plugins]", "[Help]", "fx_host", "help.chm", "ovkit-waiter", "Fixture",
              "system call", "recorded", "matches", "Not executed", "^", ".+"]
FOLDER_SHOWN = "C:\\MyPub"


def shown_text(text):
    """A text of an example as the reader sees it: the publication's folder and files, line
    breaks and tabs marked, other control bytes named."""
    for a, b in DISPLAY:
        text = text.replace(a, b)
    text = text.replace("\\r\\n", "\u21b5").replace("\\n", "\u21b5").replace("\\t", "\u21e5")
    text = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: f"\u2039byte {int(m.group(1), 16)}\u203a", text)
    text = text.replace('\\"', '"').replace("\\\\", "\\")
    return re.sub(r"\{system (\d+)\}", r"(the system's message for error \1, in the user's language)", text)


def in_folder(name):
    return name if re.match(r"[A-Za-z]:\\|\[", name) else FOLDER_SHOWN + "\\" + name


def example_view(ex):
    """What the reader sees of one example: the state before, the script lines, and what the
    action writes and does, in order. Patterns and recorded calls show their words instead."""
    given, script, writes = [], [], []
    for full, _ in ex["lines"]:
        text, said = test_part(full), shown_part(full)
        m = EXAMPLE_LINE.match(text)
        if m.group("given"):
            g = m.group("given")[len("given"):].strip()
            if g.startswith("recorder "):
                continue
            if g.startswith("handle "):
                given.append(f"[{g.split()[1]}] holds the handle of the publication's window "
                             "(a number that differs from run to run)")
            elif g == "windows":
                given.append("the publication's window is open")
            elif g.startswith("process "):
                given.append(f"the program {shown_text(g.split()[1])} is running (twice, say)")
            elif g == "foreground":
                given.append("the publication's window is open and in front")
            elif g.startswith("file "):
                name, _, value = g[5:].partition(" = ")
                given.append(f"the file {in_folder(shown_text(name))} holds: {shown_text(value)}")
            elif g.startswith("subroutines = "):
                given.append("the publication's subroutines are " +
                             ", ".join(shown_text(v) for v in re.split(r"\\r\\n", g[len("subroutines = "):])))
            else:
                name, _, value = g.partition(" = ")
                given.append(f"[{name}] holds {shown_text(value)}" if value else f"[{name}] is empty")
        elif m.group("dialog"):
            writes.append("(the user clicks OK)" if m.group("dialog") == "ok" else "(the user clicks Cancel)")
        elif m.group("area"):
            words = m.group("area").split()
            said_steps = []
            while words:
                w = words.pop(0)
                if w == "drag":
                    x1, y1, x2, y2 = words[:4]
                    del words[:4]
                    said_steps.append(f"drags the mouse from {x1},{y1} to {x2},{y2}")
                elif w == "enter":
                    said_steps.append("presses Enter")
                elif w == "escape":
                    said_steps.append("presses Esc")
            writes.append("(the user " + " and ".join(said_steps) + ")")
        elif m.group("ended"):
            writes.append("(the programs have ended)")
        elif m.group("called"):
            writes.append(f"({said})")
        elif m.group("any"):
            writes.append("...")
        elif m.group("run"):
            script.append(shown_text(m.group("run").strip()))
        elif m.group("notrun"):
            continue
        elif m.group("answer"):
            writes.append(f"(the action answers {m.group('answer')})")
        elif m.group("script"):
            line = f"({said})" if said else shown_text(text.split(":", 1)[1].strip())
            writes.append("the host runs: " + line)
        elif m.group("file"):
            fm = re.match(r"(nofile|file)\s+(\S+)(?:\s+(=|~)\s?(.*))?$", text)
            where = in_folder(shown_text(fm.group(2)))
            if fm.group(1) == "nofile":
                writes.append(f"(no file {where})")
            else:
                writes.append(f"(the file {where} now holds: " +
                              (said if said or fm.group(3) == "~" else shown_text(fm.group(4) or "")) + ")")
        else:
            value = f"({said})" if said else shown_text(m.group("value") or "")
            writes.append(f"{m.group('var')} = {value}")
    return given, script, writes


OPENING = os.path.join(ENTRIES, "opening.txt")
VERSION_H = os.path.join(ROOT, "src", "resources", "version.h")


def opening():
    """The opening for authors (src/frame/reference/opening.txt), with the module's version."""
    version = re.search(r'#define OV_VERSION_TEXT "([^"]+)"', open(VERSION_H, encoding="utf-8").read()).group(1)
    text = open(OPENING, encoding="utf-8").read()
    return "\n".join(l for l in text.split("\n") if not l.startswith("//")).strip().replace("{version}", version)


def param_empty(p):
    """What the parameter table says of an empty value and the default."""
    said = para(p["empty"]) if "empty" in p else (
        "Name a variable: with no name the result reaches no variable a script can read."
        if p["kind"] == "variable" else "")
    if "default" in p:
        said = (said + " " if said else "") + f"Default: {para(p['default'])}"
    return said


def example_markdown(ex):
    given, script, writes = example_view(ex)
    out = []
    if given:
        out += ["Before: " + "; ".join(given) + ".", ""]
    out += ["```"] + script + ["```", ""]
    if writes:
        out += ["Then, in order:", "", "```"] + writes + ["```", ""]
    else:
        out += ["Writes nothing.", ""]
    return out


def markdown(headings, entries, recipes=()):
    out = ["# ovKitR: the author's reference", "", opening(), "", "## Index", ""]
    if recipes:
        out.append("- **[How do I ...](#how-do-i)**: " +
                   ", ".join(f"[{r['title']}](#{recipe_anchor(i)})" for i, r in enumerate(recipes)))
    for h in headings:
        names = ", ".join(f"[{a['name']}](#{anchor(a['name'])})" for a in h["actions"])
        out.append(f"- **[{h['text']}](#{heading_anchor(h)})**: {names}")
    out.append("")
    if recipes:
        out += ['<a id="how-do-i"></a>', "", "## How do I ...", ""]
        for i, r in enumerate(recipes):
            out += [f'<a id="{recipe_anchor(i)}"></a>', "", f"### {recipe_title(r)}", "", para(r["text"]), ""]
            out += example_markdown(r)
    for h in headings:
        out += [f"## {h['text']}", ""]
        for a in h["actions"]:
            e = entries[a["name"]]
            params = " ".join(f'"{p["name"]}"' for p in e["params"])
            out += [f"### {a['name']}", "", f"*{a['hint']}*", "", f"`{a['name']} {params}`".replace(" `", "`"), "",
                    para(e["text"]), ""]
            if e["params"]:
                out += ["| parameter | kind | meaning | left empty |", "|---|---|---|---|"]
                for p in e["params"]:
                    cells = [p["name"], p["kind"], para(p["text"]), param_empty(p)]
                    out.append("| " + " | ".join(c.replace("|", "&#124;") for c in cells) + " |")
                out.append("")
            else:
                out += ["No parameters.", ""]
            out += [f"**Writes:** {para(e['writes'][0])}", "", f"**Answers:** {para(e['answers'][0])}", ""]
            fails = [para(f) for f in e["fail"]]
            if [f.rstrip(".") for f in fails] == ["none"]:
                out += ["**Failures:** none.", ""]
            else:
                out += ["**Failures:**", ""] + [f"- {f}" for f in fails] + [""]
            if e["remark"]:
                out += ["**Remarks:**", ""] + [f"- {para(r)}" for r in e["remark"]] + [""]
            for ex in e["examples"]:
                out += [f"**Example: {ex['title']}**", ""] + example_markdown(ex)
            out += ["**See also:** " + ", ".join(f"[{n}](#{anchor(n)})" for n, _ in e["see"]), ""]
    return "\n".join(out).rstrip() + "\n"


def inline(text):
    """The small Markdown of the entries (code spans, emphasis, links to actions) as HTML."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append(f"<code>{html.escape(part[1:-1])}</code>")
            continue
        s = html.escape(part, quote=False)
        s = re.sub(r"\*\*([^*]+)\*\*", r"<strong>\1</strong>", s)
        s = re.sub(r"\*([^*]+)\*", r"<em>\1</em>", s)
        out.append(s)
    result = "".join(out)
    # An action's name in code becomes a link to its entry.
    return re.sub(r"<code>(ov[A-Za-z0-9]+)</code>", lambda m: f'<a href="#{anchor(m.group(1))}"><code>{m.group(1)}</code></a>', result)


def block(text):
    paras = [p for p in re.split(r"\n\s*\n", text) if p.strip()]
    out = []
    for p in paras:
        lines = p.split("\n")
        if all(l.lstrip().startswith(("- ", "* ")) for l in lines):
            out.append("<ul>" + "".join(f"<li>{inline(l.lstrip()[2:])}</li>" for l in lines) + "</ul>")
        elif all(re.match(r"\d+\. ", l.lstrip()) for l in lines):
            out.append("<ol>" + "".join(f"<li>{inline(l.lstrip().split(' ', 1)[1])}</li>" for l in lines) + "</ol>")
        else:
            out.append(f"<p>{inline(' '.join(lines))}</p>")
    return "\n".join(out)


CSS = """
body{font-family:"Liberation Sans",Arial,sans-serif;margin:0;color:#1d2733;background:#fafbfc;line-height:1.45}
#bar{position:fixed;top:0;left:0;width:260px;box-sizing:border-box;height:52px;padding:10px 14px;background:#1a2838;z-index:2;display:flex;gap:6px;align-items:center}
#search{flex:1;min-width:0;font-size:14px;padding:5px 8px;border:1px solid #8aa0b8;border-radius:4px}
#index-toggle{display:none;font-size:14px;padding:5px 10px;border:1px solid #8aa0b8;border-radius:4px;background:#eef2f7}
#found{position:fixed;top:52px;left:0;width:260px;box-sizing:border-box;padding:2px 14px;font-size:12px;color:#cfe3ff;background:#1a2838;z-index:2;height:20px}
nav{position:fixed;top:72px;left:0;bottom:0;width:260px;box-sizing:border-box;overflow-y:auto;background:#243447;color:#e8eef5;padding:6px 14px 12px;font-size:13px}
nav a{color:#cfe3ff;text-decoration:none}nav a:hover{text-decoration:underline}
nav a.here{color:#1a2838;background:#ffd866;border-radius:3px;padding:0 4px;font-weight:bold}
nav h2{font-size:15px;margin:14px 0 4px;color:#fff}nav ul{list-style:none;margin:0;padding-left:8px}
main{margin-left:290px;max-width:900px;padding:10px 24px 60px}
h1{font-size:26px}h2.heading{border-bottom:2px solid #243447;padding-bottom:4px;margin-top:40px}
section.action{background:#fff;border:1px solid #d8dee6;border-radius:6px;padding:4px 18px 12px;margin:18px 0;scroll-margin-top:8px}
section.action h3{font-family:"Liberation Mono",monospace;font-size:19px;margin:12px 0 2px;overflow-wrap:anywhere}
section.action h3 a{color:#14324f;text-decoration:none}
.hint{color:#51606f;font-style:italic;margin:0 0 8px}.proto{background:#eef2f7;padding:6px 10px;border-radius:4px;font-family:"Liberation Mono",monospace;overflow-wrap:anywhere}
.table{overflow-x:auto}table{border-collapse:collapse;margin:6px 0}td,th{border:1px solid #d8dee6;padding:4px 8px;vertical-align:top;text-align:left}
th{background:#eef2f7}pre{background:#1e2a36;color:#e6edf3;padding:8px 12px;border-radius:4px;white-space:pre-wrap;overflow-wrap:anywhere}
pre.writes{background:#eef6ee;color:#1d3320}code{font-family:"Liberation Mono",monospace;font-size:92%;overflow-wrap:anywhere}
.none{display:none}#nothing{font-size:18px;color:#8a5300}
.found-words{color:#1d5c2e;font-size:13px;margin:0 0 6px}.found-words:empty{display:none}
.lines{position:relative}.copy{position:absolute;top:6px;right:6px;font-size:12px;padding:2px 8px;border:1px solid #8aa0b8;border-radius:4px;background:#eef2f7;color:#14324f;cursor:pointer}
.lines pre{padding-right:64px}
dl.az{margin:6px 0}dl.az dt{font-weight:bold;float:left;width:1.5em;clear:left}dl.az dd{margin:0 0 4px 2em}
nav .nav-extra h2{font-size:15px;margin:10px 0 4px}
@media (max-width:800px){
 #bar{width:100%}#found{width:100%}#index-toggle{display:block}
 nav{display:none;width:100%;z-index:2}body.index-open nav{display:block}
 main{margin-left:0;padding:76px 10px 40px}section.action{padding:4px 10px 10px}
}
@media print{
 #bar,#found,nav{display:none}main{margin:0;max-width:none;padding:0}body{background:#fff}
 section.action{break-inside:avoid;border:1px solid #999}h2.heading{break-after:avoid}
 pre,pre.writes{background:#fff;color:#000;border:1px solid #999}a{color:inherit;text-decoration:none}
 .none{display:block} #nothing{display:none} .copy,.found-words{display:none}
}
"""

# Finds the entries as the reader types, in everything an entry says, best first, with the
# words found under each (no network: the words are in the page); "/" puts the cursor in the
# box, Enter goes to the first entry found, Esc empties the box; the index marks the entry
# being read; a copy button beside an example's lines puts them on the clipboard.
SCRIPT = r"""
(function(){
var box=document.getElementById('search'),found=document.getElementById('found'),
    nothing=document.getElementById('nothing'),results=document.getElementById('results'),
    sections=[].slice.call(document.querySelectorAll('section.action')),
    groups=[].slice.call(document.querySelectorAll('div.group')),
    aside=[].slice.call(document.querySelectorAll('.not-searched')),
    data=JSON.parse(document.getElementById('search-data').textContent),
    links={},home={},byId={},shownOrder=sections;
sections.forEach(function(s){home[s.id]=s.parentNode;byId[s.id]=s;});
[].slice.call(document.querySelectorAll('nav a[data-action]')).forEach(function(a){links[a.getAttribute('data-action')]=a;});
// Each entry's fields in their rank: name, heading, hint, description, parameters, writes,
// failures, remarks. A word found at the start of a word of a field ranks before any found
// inside a word; then the earlier field ranks first.
var LABELS=data.labels;
function stem(w){
  var ends=['ing','es','ed','s','e'];
  for(var i=0;i<ends.length;i++){var e=ends[i];
    if(w.length>4&&w.slice(-e.length)===e&&w.length-e.length>=4)return w.slice(0,-e.length);}
  return w;
}
function isAlnum(c){return /[A-Za-z0-9]/.test(c);}
function wordStart(t,i){
  if(i===0)return true;
  var a=t.charAt(i-1),b=t.charAt(i);
  if(!isAlnum(a))return true;
  if(/[a-z]/.test(a)&&/[A-Z]/.test(b))return true;
  return /[0-9]/.test(a)!==/[0-9]/.test(b);
}
function wordAt(t,i,n){
  var s=i,e=i+n;
  while(s>0&&isAlnum(t.charAt(s-1))&&!wordStart(t,s))s--;
  while(e<t.length&&isAlnum(t.charAt(e))&&!wordStart(t,e))e++;
  return t.slice(s,e);
}
// The best place of one query word in one entry: {score, word, field}, or null.
function best(entry,w){
  var top=null;
  for(var f=0;f<entry.f.length;f++){
    var text=entry.f[f],low=entry.l[f],i=low.indexOf(w);
    while(i>=0){
      var score=(wordStart(text,i)?0:100)+f;
      if(!top||score<top.score)top={score:score,word:wordAt(text,i,w.length),field:LABELS[f]};
      if(score===f)break;
      i=low.indexOf(w,i+1);
    }
    if(top&&top.score<100)break;
  }
  return top;
}
data.entries.forEach(function(e){e.l=e.f.map(function(t){return t.toLowerCase();});});
// Both spellings find the entries, which write colour in prose and Color in names.
var SPELLINGS={colour:'color',color:'colour',grey:'gray',gray:'grey'};
function search(q){
  var words=q.toLowerCase().split(/[^a-z0-9]+/).filter(Boolean).map(stem),hits=[];
  if(!words.length)return hits;
  data.entries.forEach(function(e,order){
    var total=0,why=[];
    for(var k=0;k<words.length;k++){
      var b=best(e,words[k]),other=SPELLINGS[words[k]],c=other?best(e,other):null;
      if(c&&(!b||c.score<b.score))b=c;
      if(!b)return;
      total+=b.score;why.push(b);
    }
    hits.push({id:e.id,score:total,order:order,why:why});
  });
  hits.sort(function(a,b){return a.score-b.score||a.order-b.order;});
  return hits;
}
function said(why){
  var parts=[];
  why.forEach(function(b){var p='\u201c'+b.word+'\u201d in the '+b.field;if(parts.indexOf(p)<0)parts.push(p);});
  return 'Found: '+parts.join(', ');
}
function filter(){
  var q=box.value.trim(),hits=q?search(q):null,hit={};
  // Every entry back in its heading, then the hits, best first, into the results.
  sections.forEach(function(s){home[s.id].appendChild(s);});
  if(hits){
    hits.forEach(function(h){hit[h.id]=h;});
    hits.forEach(function(h){var s=byId[h.id];results.appendChild(s);
      s.querySelector('.found-words').textContent=said(h.why);});
    shownOrder=hits.map(function(h){return byId[h.id];});
  }else{
    sections.forEach(function(s){s.querySelector('.found-words').textContent='';});
    shownOrder=sections;
  }
  sections.forEach(function(s){
    var on=!hits||!!hit[s.id];
    s.classList.toggle('none',!on);
    var a=links[s.id];if(a)a.parentNode.classList.toggle('none',!on);
  });
  groups.forEach(function(g){g.classList.toggle('none',!!hits);});
  aside.forEach(function(g){g.classList.toggle('none',!!hits);});
  results.classList.toggle('none',!hits||!hits.length);
  [].slice.call(document.querySelectorAll('nav div.nav-group')).forEach(function(g){
    g.classList.toggle('none',!g.querySelector('li:not(.none)'));});
  var shown=hits?hits.length:sections.length;
  found.textContent=hits?shown+' of '+sections.length+' actions':sections.length+' actions';
  nothing.classList.toggle('none',!hits||shown>0);
  mark();
}
var current=null;
function mark(){
  var here=null;
  for(var i=0;i<shownOrder.length;i++){
    var s=shownOrder[i];if(s.classList.contains('none'))continue;
    if(s.getBoundingClientRect().top<=90)here=s;else{if(!here)here=s;break;}
  }
  var a=here?links[here.id]:null;
  if(a===current)return;
  if(current){current.classList.remove('here');current.removeAttribute('aria-current');}
  current=a;
  if(a){a.classList.add('here');a.setAttribute('aria-current','location');
    var nav=document.getElementById('index'),r=a.getBoundingClientRect(),n=nav.getBoundingClientRect();
    if(r.top<n.top||r.bottom>n.bottom)nav.scrollTop+=r.top-n.top-n.height/2;}
}
// The lines to type, with the line ends of Windows, onto the clipboard.
function copyLines(button){
  var pre=button.parentNode.querySelector('pre.script'),text=pre.textContent.replace(/\n/g,'\r\n');
  function done(){button.textContent='Copied';setTimeout(function(){button.textContent='Copy';},1500);}
  function fallback(){
    var t=document.createElement('textarea');t.value=text;t.setAttribute('readonly','');
    t.style.position='fixed';t.style.top='-1000px';document.body.appendChild(t);t.select();
    var ok=false;try{ok=document.execCommand('copy');}catch(e){}
    document.body.removeChild(t);if(ok)done();
  }
  if(navigator.clipboard&&navigator.clipboard.writeText)navigator.clipboard.writeText(text).then(done,fallback);
  else fallback();
}
document.addEventListener('click',function(e){
  if(e.target.classList&&e.target.classList.contains('copy'))copyLines(e.target);
});
box.addEventListener('input',function(){filter();window.scrollTo(0,0);});
box.addEventListener('keydown',function(e){
  if(e.key==='Escape'){box.value='';filter();}
  if(e.key==='Enter'){var s=shownOrder.filter(function(s){return!s.classList.contains('none');})[0];
    if(s){location.hash='#'+s.id;s.scrollIntoView();document.body.classList.remove('index-open');}}
});
document.addEventListener('keydown',function(e){
  if(e.key==='/'&&document.activeElement!==box){e.preventDefault();box.focus();box.select();}
});
document.getElementById('index-toggle').addEventListener('click',function(){
  document.body.classList.toggle('index-open');});
document.getElementById('index').addEventListener('click',function(e){
  if(e.target.tagName==='A')document.body.classList.remove('index-open');});
window.addEventListener('scroll',mark,{passive:true});
filter();
})();
"""


def entry_html(a, e, box="section", page=True):
    """One entry as HTML; `box` is the element that holds it (the help file's pages use div,
    which the help viewer's old document mode knows); `page`: the HTML page's own parts (the
    words a search found, the copy buttons), which a help file without script has not."""
    params = " ".join(f'"{html.escape(p["name"])}"' for p in e["params"])
    find = html.escape((a["name"] + " " + a["hint"]).lower())
    out = [f'<{box} class="action" id="{anchor(a["name"])}" data-find="{find}">',
           f'<h3><a href="#{anchor(a["name"])}">{a["name"]}</a></h3>',
           f'<p class="hint">{html.escape(a["hint"])}</p>',
           f'<p class="proto">{a["name"]} {params}</p>', block(para(e["text"]))]
    if page:
        out.insert(2, '<p class="found-words"></p>')
    if e["params"]:
        out.append('<div class="table"><table><tr><th>parameter</th><th>kind</th><th>meaning</th>'
                   '<th>left empty</th></tr>')
        out += [f"<tr><td>{html.escape(p['name'])}</td><td>{p['kind']}</td><td>{inline(para(p['text']))}</td>"
                f"<td>{inline(param_empty(p))}</td></tr>" for p in e["params"]]
        out.append("</table></div>")
    else:
        out.append("<p>No parameters.</p>")
    out.append(f"<p><strong>Writes:</strong> {inline(para(e['writes'][0]))}</p>")
    out.append(f"<p><strong>Answers:</strong> {inline(para(e['answers'][0]))}</p>")
    fails = [para(f) for f in e["fail"]]
    if [f.rstrip(".") for f in fails] == ["none"]:
        out.append("<p><strong>Failures:</strong> none.</p>")
    else:
        out.append("<p><strong>Failures:</strong></p><ul>" + "".join(f"<li>{inline(f)}</li>" for f in fails) + "</ul>")
    if e["remark"]:
        out.append("<p><strong>Remarks:</strong></p><ul>" +
                   "".join(f"<li>{inline(para(r))}</li>" for r in e["remark"]) + "</ul>")
    for ex in e["examples"]:
        out += example_html(ex, "Example: " + ex["title"], page)
    out.append('<p class="see"><strong>See also:</strong> ' +
               ", ".join(f'<a href="#{anchor(n)}"><code>{n}</code></a>' for n, _ in e["see"]) + "</p>")
    out.append(f"</{box}>")
    return out


def example_html(ex, title, page=True):
    """An example or a recipe: the state before, the lines to type (with a copy button on the
    page), and what they write."""
    given, script, writes = example_view(ex)
    out = [f'<div class="example"><p><strong>{html.escape(title)}</strong></p>']
    if given:
        out.append("<p>Before: " + "; ".join(html.escape(g) for g in given) + ".</p>")
    copy = '<button class="copy" type="button" title="Copy the lines to type">Copy</button>' if page else ""
    out.append(f'<div class="lines">{copy}<pre class="script">' + html.escape("\n".join(script)) + "</pre></div>")
    if writes:
        out.append('<p>Then, in order:</p><pre class="writes">' + html.escape("\n".join(writes)) + "</pre>")
    else:
        out.append("<p>Writes nothing.</p>")
    out.append("</div>")
    return out


SEARCH_FIELDS = ["name", "heading", "hint", "description", "parameters", "writes", "failures", "remarks"]


def plain(text):
    """A field's Markdown as the reader reads it: no code marks or emphasis."""
    return re.sub(r"\s+", " ", re.sub(r"[`*]", "", text)).strip()


def search_data(headings, entries):
    """Everything each entry says, field by field in the order the search ranks them, for the
    page's search (as JSON inside the page)."""
    out = []
    for h in headings:
        for a in h["actions"]:
            e = entries[a["name"]]
            params = " ".join(f"{p['name']} {para(p['text'])} {param_empty(p)}" for p in e["params"])
            fields = [a["name"], h["text"], a["hint"], para(e["text"]), params,
                      para(e["writes"][0]) + " " + para(e["answers"][0]),
                      " ".join(para(f) for f in e["fail"]), " ".join(para(r) for r in e["remark"])]
            out.append({"id": anchor(a["name"]), "f": [plain(f) for f in fields]})
    text = json.dumps({"labels": SEARCH_FIELDS, "entries": out}, ensure_ascii=False, separators=(",", ":"))
    return text.replace("</", "<\\/")


def recipes_html(recipes, page=True):
    out = ['<div class="not-searched" id="how-do-i"><h2 class="heading">How do I ...</h2>']
    for i, r in enumerate(recipes):
        out += [f'<div class="recipe" id="{recipe_anchor(i)}"><h3>{html.escape(recipe_title(r))}</h3>',
                block(para(r["text"]))]
        out += example_html(r, "The script", page)
        out.append("</div>")
    out.append("</div>")
    return out


def a_to_z_html(headings):
    names = sorted((a["name"] for h in headings for a in h["actions"]), key=lambda n: n[2:].lower())
    out = ['<div class="not-searched" id="a-z"><h2 class="heading">Every action, A to Z</h2><dl class="az">']
    for letter in sorted({n[2].upper() for n in names}):
        these = [n for n in names if n[2].upper() == letter]
        out.append(f"<dt>{letter}</dt><dd>" + ", ".join(f'<a href="#{anchor(n)}">{n}</a>' for n in these) + "</dd>")
    out.append("</dl></div>")
    return out


def opening_html():
    return block(opening())


def html_page(headings, entries, recipes=()):
    total = sum(len(h["actions"]) for h in headings)
    out = ["<!DOCTYPE html>", '<html lang="en"><head><meta charset="utf-8">',
           '<meta name="viewport" content="width=device-width, initial-scale=1">',
           "<title>ovKitR: the author's reference</title>", f"<style>{CSS}</style></head><body>",
           '<div id="bar"><input id="search" type="search" placeholder="Find an action  ( / )" '
           'aria-label="Find an action by anything its entry says" autocomplete="off">'
           '<button id="index-toggle" type="button" aria-controls="index">Index</button></div>',
           f'<div id="found" aria-live="polite">{total} actions</div>',
           '<nav id="index" aria-label="Index">',
           '<div class="nav-extra"><h2><a href="#how-do-i">How do I ...</a></h2>'
           '<h2><a href="#a-z">Every action, A to Z</a></h2></div>']
    for h in headings:
        out.append(f'<div class="nav-group"><h2><a href="#{heading_anchor(h)}">{html.escape(h["text"])}</a></h2><ul>')
        out += [f'<li><a href="#{anchor(a["name"])}" data-action="{anchor(a["name"])}">{a["name"]}</a></li>'
                for a in h["actions"]]
        out.append("</ul></div>")
    out += ["</nav>", "<main>", '<h1 id="top">ovKitR: the author\'s reference</h1>', opening_html()]
    out += recipes_html(recipes) if recipes else []
    out += a_to_z_html(headings)
    out += ['<p id="nothing" class="none">No entry says that: not in its name, heading, hint, description, '
            'parameters, writes, failures or remarks.</p>', '<div id="results" class="none"></div>']
    for h in headings:
        out.append(f'<div class="group"><h2 class="heading" id="{heading_anchor(h)}">{html.escape(h["text"])}</h2>')
        for a in h["actions"]:
            out += entry_html(a, entries[a["name"]])
        out.append("</div>")
    out += ["</main>", f'<script type="application/json" id="search-data">{search_data(headings, entries)}</script>',
            f"<script>{SCRIPT}</script>", "</body></html>"]
    return "\n".join(out) + "\n"


CHM_CSS = """
body{font-family:Arial,sans-serif;font-size:13px;color:#1d2733;margin:8px 14px}
h1{font-size:22px}h2{font-size:18px;border-bottom:2px solid #243447}
h3{font-family:"Courier New",monospace;font-size:16px;margin:18px 0 2px}
.hint{color:#51606f;font-style:italic}.proto{background:#eef2f7;padding:4px 8px;font-family:"Courier New",monospace}
table{border-collapse:collapse}td,th{border:1px solid #c8d0da;padding:3px 6px;vertical-align:top;text-align:left}
th{background:#eef2f7}pre{background:#eef2f7;padding:6px 10px;white-space:pre-wrap}
pre.writes{background:#eef6ee}div.action{border-top:1px solid #c8d0da;margin-top:14px}
.none{display:none}
"""


def sitemap_text(text):
    """A title or contents name for the help compiler, which stores what it reads without
    decoding character references: only the characters markup needs are escaped."""
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def chm_page_name(h):
    return heading_anchor(h)[2:] + ".htm"


def chm_files(headings, entries, recipes=()):
    """The help file's project: its pages (the opening, then one page per heading holding
    its entries), contents tree, keyword index and project file, as {name: text}."""
    page_of = {}
    for h in headings:
        page_of[heading_anchor(h)] = chm_page_name(h)
        for a in h["actions"]:
            page_of[anchor(a["name"])] = chm_page_name(h)

    def relink(text):
        return re.sub(r'href="#([^"]+)"', lambda m: f'href="{page_of[m.group(1)]}#{m.group(1)}"'
                      if m.group(1) in page_of else m.group(0), text)

    def page(title, body):
        # The help viewer draws a page in an old document mode unless the page asks for the
        # newest; the page's markup reads right in both.
        return ("<!DOCTYPE html>\n<html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                f"charset=utf-8\"><title>{sitemap_text(title)}</title>"
                '<link rel="stylesheet" href="reference.css"></head><body>\n' + body + "\n</body></html>\n")

    files = {"reference.css": CHM_CSS.lstrip()}
    listing = "<ul>" + "".join(f'<li><a href="{chm_page_name(h)}">{html.escape(h["text"])}</a>: ' +
                               ", ".join(f'<a href="{chm_page_name(h)}#{anchor(a["name"])}">{a["name"]}</a>'
                                         for a in h["actions"]) + "</li>" for h in headings) + "</ul>"
    files["index.htm"] = page("ovKitR: the author's reference",
                              "<h1>ovKitR: the author's reference</h1>\n" + relink(opening_html()) +
                              "\n<h2>Headings</h2>\n" + relink(listing) +
                              ("\n" + relink("\n".join(recipes_html(recipes, page=False))) if recipes else ""))
    for h in headings:
        body = [f'<h1 id="{heading_anchor(h)}">{html.escape(h["text"])}</h1>']
        for a in h["actions"]:
            body += entry_html(a, entries[a["name"]], box="div", page=False)
        files[chm_page_name(h)] = page(f"ovKitR: {h['text']}", relink("\n".join(body)))

    def item(name, local):
        return (f'<LI> <OBJECT type="text/sitemap"><param name="Name" value="{sitemap_text(name)}">'
                f'<param name="Local" value="{local}"></OBJECT>')

    head = '<!DOCTYPE HTML PUBLIC "-//IETF//DTD HTML//EN">\n<HTML><HEAD></HEAD><BODY>\n'
    toc = [head, '<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>', "<UL>",
           item("ovKitR: the author's reference", "index.htm")]
    if recipes:
        toc.append(item("How do I ...", "index.htm#how-do-i"))
    for h in headings:
        toc += [item(h["text"], chm_page_name(h)), "<UL>"]
        toc += [item(a["name"], f'{chm_page_name(h)}#{anchor(a["name"])}') for a in h["actions"]]
        toc.append("</UL>")
    toc += ["</UL>", "</BODY></HTML>"]
    files["contents.hhc"] = "\n".join(toc) + "\n"
    keys = sorted(((a["name"], f'{chm_page_name(h)}#{anchor(a["name"])}') for h in headings for a in h["actions"]),
                  key=lambda k: k[0].lower())
    keys += sorted(((h["text"], chm_page_name(h)) for h in headings), key=lambda k: k[0].lower())
    files["keywords.hhk"] = "\n".join([head, "<UL>"] + [item(n, l) for n, l in keys] + ["</UL>", "</BODY></HTML>"]) + "\n"
    pages = ["index.htm"] + [chm_page_name(h) for h in headings]
    files["ovKitR.hhp"] = "\r\n".join([
        "[OPTIONS]", "Compatibility=1.1 or later", "Compiled file=ovKitR.chm", "Contents file=contents.hhc",
        "Index file=keywords.hhk", "Default topic=index.htm", "Default Window=main", "Display compile progress=No",
        "Full-text search=Yes", "Binary TOC=No",
        # The binary index chmcmd writes differs from run to run; the sitemap index does not.
        "Binary Index=No", "Language=0x409 English (United States)",
        "Title=ovKitR reference", "",
        "[WINDOWS]",
        'main="ovKitR reference","contents.hhc","keywords.hhk","index.htm","index.htm",,,,,0x63520,240,0x387e,'
        '[40,40,940,700],,,,,,,0',
        "", "[FILES]"] + pages + ["reference.css", ""])
    return files


def examples_list(actions, entries, recipes=()):
    """Every example and recipe as the Windows test reads it: 'example ACTION AT TITLE' (the
    action 'recipe' for a recipe), its lines, 'end'."""
    out = []
    runs = [(a["name"], ex) for a in actions for ex in entries[a["name"]]["examples"]]
    runs += [("recipe", r) for r in recipes]
    for name, ex in runs:
        out.append(f"example {name} {ex['at']} {ex['title']}")
        out += [test_part(text) for text, _ in ex["lines"]]
        out.append("end")
    return "\n".join(out) + "\n"


RECIPES = os.path.join(ENTRIES, "recipes.txt")


def read_recipes(path=RECIPES):
    """The "How do I ..." part: each recipe's task, its words for the author and its steps,
    which are example lines."""
    recipes, field = [], None
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        at = f"{os.path.basename(path)}:{number}"
        if line.startswith("//"):
            continue
        if line.startswith("@recipe:"):
            recipes.append({"title": line[len("@recipe:"):].strip(), "text": [], "lines": [], "at": at,
                            "action": "recipe"})
            field = recipes[-1]["text"]
        elif line.startswith("@steps:"):
            if not recipes:
                raise Error(f"{at}: @steps before the first @recipe")
            field = recipes[-1]["lines"]
        elif line.startswith("@"):
            raise Error(f"{at}: a recipe has @recipe: and @steps: only")
        elif field is None:
            if line.strip():
                raise Error(f"{at}: text before the first @recipe")
        elif field is recipes[-1]["lines"]:
            if line.strip():
                field.append((line.strip(), at))
        else:
            field.append(line)
    return recipes


def check_recipes(actions, recipes):
    """Each recipe says what it is for and runs a short script of several of the module's
    actions, every line readable as an example's and nothing of the tests shown."""
    problems = []
    lower = {a["name"].lower(): a for a in actions}
    for r in recipes:
        if not para(r["text"]):
            problems.append(f"{r['at']}: the recipe {r['title']!r} says nothing to the author")
        found, runs = lines_problems(r, lower, "recipe")
        problems += found
        used = [n for n in runs if n.lower() in lower]
        if len(used) < 2:
            problems.append(f"{r['at']}: the recipe {r['title']!r} runs {len(used)} action(s), not several")
    return problems


def recipe_title(r):
    return f"How do I {r['title']}?"


def recipe_anchor(i):
    return f"how-{i + 1}"


def load():
    headings, actions = read_catalogue()
    entries = read_entries()
    recipes = read_recipes()
    problems = check(headings, actions, entries) + check_recipes(actions, recipes)
    if problems:
        raise Error("the reference disagrees with the catalogue:\n  " + "\n  ".join(problems))
    return headings, actions, entries, recipes


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    if os.path.exists(path) and open(path, encoding="utf-8", newline="").read() == text:
        return
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    args = argv[1:]
    opts = {}
    cmd = args.pop(0) if args else "check"
    while args:
        key = args.pop(0)
        if key == "--check-md":
            opts[key] = True
        else:
            opts[key] = args.pop(0)
    try:
        headings, actions, entries, recipes = load()
        md = markdown(headings, entries, recipes)
        committed = os.path.join(ROOT, "docs", "reference.md")
        if cmd == "write":
            write_if_changed(committed, md)
            print(f"wrote {committed}: {len(entries)} entries")
            return 0
        if cmd == "chm":
            # The help file's sources, in a folder of their own, for the help compiler.
            folder = opts["--dir"]
            os.makedirs(folder, exist_ok=True)
            for name, text in chm_files(headings, entries, recipes).items():
                write_if_changed(os.path.join(folder, name), text)
            return 0
        if cmd == "build":
            write_if_changed(opts["--html"], html_page(headings, entries, recipes))
            write_if_changed(opts["--examples"], examples_list(actions, entries, recipes))
            write_if_changed(opts["--md"], md)
        if cmd in ("build", "check"):
            current = open(committed, encoding="utf-8", newline="").read() if os.path.exists(committed) else ""
            if current != md:
                raise Error("docs/reference.md is not what the entries give: run tools/reference.py write and commit it")
            return 0
        raise Error(f"unknown command {cmd}")
    except Error as e:
        print(f"reference: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
