#!/usr/bin/env python3
"""Keeps every folder on its floor: a file may include its own floor and the floors below.

Reads every `#include "..."` under src/, platform/ and tools/, resolves it as the compiler does
(beside the including file, then from the repository root, then from src/), and prints each
include of a higher floor with its file, line and both floors. An include the table excepts, with
its reason, is allowed. It also prints the largest set of files that reach each other through
includes, a header and its source counted as one unit: a change to any of them can reach every
other, so that set is what the floors are meant to keep small.

Usage: scripts/layers.py [--table cmake/layers.txt] [--known cmake/layers-known.txt]
                         [--write-known] [--quiet]
With --known (the ratchet while the knot is undone), an upward include fails only when the list
does not hold it, and a listed one that no longer exists fails too, so the list only shrinks.
--write-known rewrites that list from the tree as it is.
Exit status: 0 when every upward include is excepted (or listed), 1 otherwise, 2 on a bad table.
"""

import argparse
import os
import re
import sys

ROOTS = ("src", "platform", "tools")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class TableError(Exception):
    pass


def read_table(path):
    """Returns ([(folder, floor number, floor name)], {(file, included): reason})."""
    folders = []
    exceptions = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            # A floor line may carry its reason after a "#"; an exception's reason follows its ":".
            if line.startswith("floor"):
                line = line.split("#", 1)[0].strip()
            words = line.split()
            if words[0] == "floor":
                # floor <n> <name>: <folder> <folder> ...
                m = re.match(r"floor\s+(\d+)\s+([^:]+):\s*(.*)$", line)
                if not m or not m.group(3).split():
                    raise TableError(f"{path}:{number}: expected 'floor <n> <name>: <folders>'")
                for folder in m.group(3).split():
                    folders.append((folder.rstrip("/"), int(m.group(1)), m.group(2).strip()))
            elif words[0] == "except":
                # except <file> -> <included file>: <reason>
                m = re.match(r"except\s+(\S+)\s*->\s*(\S+?)\s*:\s*(\S.*)$", line)
                if not m:
                    raise TableError(f"{path}:{number}: expected 'except <file> -> <included>: <reason>'")
                exceptions[(m.group(1), m.group(2))] = m.group(3)
            else:
                raise TableError(f"{path}:{number}: unknown line '{words[0]}'")
    # The longest folder prefix decides, so a subfolder may sit on a floor of its own.
    folders.sort(key=lambda e: -len(e[0]))
    return folders, exceptions


def floor_of(path, folders):
    for folder, number, name in folders:
        if path == folder or path.startswith(folder + "/"):
            return number, name
    return None


def source_files(top):
    files = []
    for root in ROOTS:
        for d, subdirs, names in os.walk(os.path.join(top, root)):
            subdirs.sort()
            for n in sorted(names):
                if n.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(d, n), top))
    return files


def includes_of(top, path, known):
    """Yields (line number, included file) for each quoted include that resolves to a tree file."""
    here = os.path.dirname(path)
    with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            for base in (here, "", "src"):
                candidate = os.path.normpath(os.path.join(base, name))
                if candidate in known:
                    yield number, candidate
                    break


def unit_of(path):
    """A header and its source are one unit: Foo.h and Foo.cpp change together."""
    return os.path.splitext(path)[0]


def largest_circle(edges):
    """Largest strongly connected set of nodes (iterative Tarjan)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    best = []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    n = stack.pop()
                    on_stack.discard(n)
                    component.append(n)
                    if n == node:
                        break
                if len(component) > len(best):
                    best = component
    return sorted(best) if len(best) > 1 else []


def main():
    top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    ap = argparse.ArgumentParser(description="Checks that every folder includes only its own and lower floors.")
    ap.add_argument("--table", default=os.path.join(top, "cmake", "layers.txt"))
    ap.add_argument("--known", help="list of today's upward includes (file -> included), the ratchet")
    ap.add_argument("--write-known", action="store_true", help="rewrite the --known list from the tree")
    ap.add_argument("--quiet", action="store_true", help="print only faults and the closing figures")
    ap.add_argument("--top", default=top, help="repository root (tests point it at a small tree)")
    args = ap.parse_args()
    top = args.top

    try:
        folders, exceptions = read_table(args.table)
    except (OSError, TableError) as e:
        print(f"layers: {e}", file=sys.stderr)
        return 2

    files = source_files(top)
    known_files = set(files)
    unplaced = sorted({os.path.dirname(f) for f in files if floor_of(f, folders) is None})
    if unplaced:
        for d in unplaced:
            print(f"layers: {d}/ is on no floor of {os.path.relpath(args.table, top)}", file=sys.stderr)
        return 2

    upward = []  # (file, line, included, floor of file, floor of included)
    edges = {}
    for f in files:
        src_floor = floor_of(f, folders)
        unit = unit_of(f)
        edges.setdefault(unit, set())
        for line, inc in includes_of(top, f, known_files):
            target = unit_of(inc)
            if target != unit:
                edges[unit].add(target)
            dst_floor = floor_of(inc, folders)
            if dst_floor[0] > src_floor[0]:
                upward.append((f, line, inc, src_floor, dst_floor))

    used_exceptions = set()
    faults = []
    pairs = set()
    for f, line, inc, a, b in upward:
        pairs.add((f, inc))
        if (f, inc) in exceptions:
            used_exceptions.add((f, inc))
            continue
        faults.append((f, line, inc, a, b))

    known = set()
    if args.known and not args.write_known:
        try:
            with open(args.known, encoding="utf-8") as k:
                for raw in k:
                    raw = raw.split("#", 1)[0].strip()
                    if raw:
                        a, _, b = raw.partition(" -> ")
                        known.add((a.strip(), b.strip()))
        except OSError as e:
            print(f"layers: {e}", file=sys.stderr)
            return 2

    bad = 0
    for f, line, inc, a, b in faults:
        listed = (f, inc) in known or args.write_known
        if listed and args.quiet:
            continue
        tag = "listed" if listed else "UPWARD"
        print(f"{tag} {f}:{line}: includes {inc} ({a[1]}, floor {a[0]} -> {b[1]}, floor {b[0]})")
        if not listed:
            bad += 1
    for pair in sorted(set(exceptions) - used_exceptions):
        print(f"STALE exception {pair[0]} -> {pair[1]}: no such upward include any more")
        bad += 1
    if args.known and not args.write_known:
        for pair in sorted(known - pairs):
            print(f"STALE {os.path.relpath(args.known, top)}: {pair[0]} -> {pair[1]} is gone; remove its line")
            bad += 1

    if args.write_known:
        with open(args.known, "w", encoding="utf-8") as k:
            k.write("# Upward includes not yet undone (scripts/layers.py --write-known writes it).\n")
            k.write("# The check fails on any upward include missing here and on a line here that is\n")
            k.write("# gone from the tree, so this list only shrinks.\n")
            for pair in sorted({(f, inc) for f, _, inc, _, _ in faults}):
                k.write(f"{pair[0]} -> {pair[1]}\n")

    circle = largest_circle(edges)
    circle_files = sorted(f for f in files if unit_of(f) in set(circle))
    if not args.quiet:
        for f in circle_files:
            print(f"circle {f}")
    pending = len({(f, inc) for f, _, inc, _, _ in faults})
    print(f"layers: {len(upward)} upward include lines ({pending} file pairs not excepted, "
          f"{len(used_exceptions)} excepted); largest circle {len(circle)} units "
          f"(header and source; {len(circle_files)} files)")
    if bad:
        print(f"layers: {bad} fault(s): a file includes only its own floor and the floors below "
              f"({os.path.relpath(args.table, top)}); reach a higher floor through an interface "
              f"of your own floor that app/ registers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
