#!/usr/bin/env python3
"""Holds the floors and rooms of src/: every #include is resolved as the compiler resolves it,
and the check fails on an include that goes up a floor, one that goes sideways into another
room of the same floor, two files of one name anywhere in the tree, a piece of support/ that
one heading alone uses, pieces that include each other, and an include of a file of the tree that
does not name it by its path from src/ (a bare "call.h" or "a_rules.h" is found all the same, but the
reader has to know the include path to see where it lives).

Floors, bottom to top: frame/ (the host's interface), support/ (shared pieces), actions/
(one room per heading). resources/ (the resource script) stands above them all. A file may
include from its own room and from the floors below, never from a floor above, never from a
sibling room of its own floor.

A piece is a source and its header (one path without its extension; x_win.cpp and x_plain.cpp
belong to x.h beside them). A piece of support/ is there because two or more headings (or the
frame) use it: its users are the pieces outside support/ that include it, directly or through
other pieces of support/; when they all belong to one heading, the piece belongs beside that
heading's actions. A piece of support/ that nothing includes (a source of a header elsewhere,
such as the system seam's halves) counts as a user of its own of what it includes. No two
pieces may include each other, directly or round a circle of any length.

Usage: check_includes.py [SRC]   (default: the src/ beside this script's folder)
"""
import os
import re
import sys

FLOORS = {"frame": 1, "support": 2, "actions": 3, "resources": 4}
# The build's include directories, in the order the compiler searches them after a quoted
# include's own folder.
INCLUDE_DIRS = ["", "frame"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def place(rel):
    """(floor name, room) of a path relative to src/; the room is the first folder below the
    floor's own ("" for a file directly in it). None for a path on no floor."""
    parts = rel.split("/")
    if len(parts) < 2 or parts[0] not in FLOORS:
        return None
    return parts[0], parts[1] if len(parts) > 2 else ""


def room(where):
    floor, name = where
    return f"{floor}/{name}" if name else floor


def resolve(src, rel, kind, name):
    """The included file as a path relative to src/, or None when it is not in the tree (a
    system or library header)."""
    here = os.path.dirname(os.path.join(src, rel))
    bases = ([here] if kind == '"' else []) + [os.path.join(src, d) for d in INCLUDE_DIRS]
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            found = os.path.relpath(candidate, src).replace(os.sep, "/")
            return None if found.startswith("../") else found
    return None


def files_of(src):
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for n in sorted(names):
            yield os.path.relpath(os.path.join(root, n), src).replace(os.sep, "/")


def piece(src, rel):
    """A source and its header are one piece: the path without its extension; x_win.cpp and
    x_plain.cpp, the Windows and the plain source of x.h beside them, are of x's piece."""
    stem = os.path.splitext(rel)[0]
    for side in ("_win", "_plain"):
        if stem.endswith(side) and not os.path.isfile(os.path.join(src, stem + ".h")) \
                and os.path.isfile(os.path.join(src, stem[: -len(side)] + ".h")):
            return stem[: -len(side)]
    return stem


def one_user_pieces(edges):
    """A sentence for every piece of support/ whose users, followed through support's own
    pieces, are all of one heading. edges maps (piece, included piece) to where it is included;
    every piece in it is on a floor."""
    includers = {}
    for (a, b) in edges:
        includers.setdefault(b, set()).add(a)

    def where(p):
        return place(p + ".h")

    out = []
    for p in sorted(b for b in includers if where(b)[0] == "support"):
        users, seen, todo = set(), {p}, [p]
        while todo:
            for a in sorted(includers.get(todo.pop(), ())):
                if a in seen:
                    continue
                seen.add(a)
                if where(a)[0] != "support":
                    users.add(room(where(a)))
                elif a in includers:
                    todo.append(a)
                else:
                    # Nothing includes it (a source of a header elsewhere, such as a half of
                    # the system seam): a user of its own, whoever uses what it implements.
                    users.add(a)
        if len(users) == 1 and next(iter(users)).startswith("actions/"):
            out.append(f"one user: {p}.* is used by {next(iter(users))} alone (it belongs there)")
    return out


def circles(edges):
    """A sentence for every set of pieces that include each other round a circle: the shortest
    circle through its first piece, with the include lines that close it."""
    after = {}
    for (a, b) in sorted(edges):
        after.setdefault(a, []).append(b)
    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    for start in sorted(after):
        if start in index:
            continue
        work = [(start, iter(after.get(start, ())))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is None:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        n = stack.pop()
                        on_stack.discard(n)
                        group.append(n)
                        if n == node:
                            break
                    if len(group) > 1:
                        groups.append(sorted(group))
            elif child not in index:
                index[child] = low[child] = len(index)
                stack.append(child)
                on_stack.add(child)
                work.append((child, iter(after.get(child, ()))))
            elif child in on_stack:
                low[node] = min(low[node], index[child])
    out = []
    for group in sorted(groups):
        first, members = group[0], set(group)
        # Breadth first from the first piece back to itself, inside the group.
        came_from, queue, found = {}, [first], None
        while queue and found is None:
            nxt = []
            for n in queue:
                for m in after.get(n, ()):
                    if m not in members:
                        continue
                    if m == first:
                        found = n
                        break
                    if m not in came_from:
                        came_from[m] = n
                        nxt.append(m)
                if found is not None:
                    break
            queue = nxt
        path = [found]
        while path[-1] != first:
            path.append(came_from[path[-1]])
        path.reverse()
        path.append(first)
        lines = "; ".join(edges[(a, b)] for a, b in zip(path, path[1:]))
        rest = sorted(members - set(path))
        also = f"; also in the circle: {', '.join(rest)}" if rest else ""
        out.append(f"circle: {' -> '.join(path)} ({lines}{also})")
    return out


def problems(src):
    """Every fault of the tree, one sentence each."""
    out = []
    edges = {}
    by_name = {}
    files = list(files_of(src))
    for rel in files:
        by_name.setdefault(os.path.basename(rel).lower(), []).append(rel)
    for name, paths in sorted(by_name.items()):
        if len(paths) > 1:
            out.append("same name: " + ", ".join(paths))

    for rel in files:
        where = place(rel)
        if where is None:
            out.append(f"on no floor: {rel}")
            continue
        try:
            with open(os.path.join(src, rel), encoding="latin-1") as f:
                lines = f.read().splitlines()
        except OSError as e:
            out.append(f"unreadable: {rel}: {e}")
            continue
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(src, rel, m.group(1), m.group(2))
            if target is None:
                continue
            if m.group(2) != target:
                out.append(f'bare: {rel}:{number} names "{m.group(2)}" for {target} (name its path from src/)')
            there = place(target)
            if there is None:
                out.append(f"on no floor: {rel}:{number} includes {target}")
            elif FLOORS[there[0]] > FLOORS[where[0]]:
                out.append(f"up: {rel}:{number} includes {target} ({where[0]} -> {there[0]})")
            elif there[0] == where[0] and there[1] != where[1]:
                out.append(f"sideways: {rel}:{number} includes {target} ({room(where)} -> {room(there)})")
            if there is not None and piece(src, target) != piece(src, rel):
                edges.setdefault((piece(src, rel), piece(src, target)), f"{rel}:{number} includes {target}")
    out += one_user_pieces(edges)
    out += circles(edges)
    return out


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    found = problems(src)
    for p in found:
        print(p)
    kinds = {"up:": "up", "sideways:": "sideways", "same name:": "shared names",
             "one user:": "one-user pieces", "circle:": "circles", "bare:": "bare names"}
    counts = {k: sum(p.startswith(k) for p in found) for k in kinds}
    listed = ", ".join(f"{n} {kinds[k]}" for k, n in counts.items())
    print(f"includes: {listed}, {len(found) - sum(counts.values())} other")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
