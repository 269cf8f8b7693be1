#!/usr/bin/env python3
"""Unity batches in which no two files share a file-local name.

Reads lines "<target>\t<source>" and prints "<target>\t<source>\t<batch>": each file of a target
goes into the first of its batches that has room (BATCH files) and none of its file-local names
(static or in an unnamed namespace; a class, variable, type or macro at namespace scope of a .cpp).
Short names are compared, not qualified ones: a clash across namespaces can still make a call
ambiguous once the files share a translation unit.
"""
import os
import re
import subprocess
import sys

BATCH = 8
LOCAL_KINDS = {"function", "variable", "class", "struct", "union", "enum", "typedef", "macro", "alias"}
# Namespace-scope using-directives and macros reach every file after them in a batch, and a name
# they bring in can make an earlier file's own name ambiguous: the files of one batch have the same
# directives, and a file defining a macro has a batch to itself. A using-declaration only adds
# its one name.


def locals_of(paths):
    """File-local names of every file, from one ctags run over all of them."""
    out = subprocess.run(
        [sys.argv[1] if len(sys.argv) > 1 else "ctags", "-o", "-", "--language-force=C++", "--fields=+KZS", "--fields-C++=+{properties}",
         "--kinds-C++=-p+UNA", "--extras=+r", "-L", "-"],
        input="\n".join(paths), capture_output=True, text=True, check=True).stdout
    names = {p: set() for p in paths}
    aliases = {p: {} for p in paths}
    leaks = {p: set() for p in paths}
    for line in out.splitlines():
        if line.startswith("!_"):
            continue
        cols = line.split("\t")
        if len(cols) < 4:
            continue
        name, path = cols[0], cols[1]
        fields = {}
        kind = None
        for c in cols[3:]:
            if ":" in c:
                k, v = c.split(":", 1)
                fields[k] = v
            elif kind is None:
                kind = c
        if path not in names:
            continue
        scope = fields.get("scope", "")
        scope_kind, _, scope_name = scope.partition(":")
        if kind == "using" and (not scope or scope_kind == "namespace"):
            leaks[path].add(name)
        if kind == "macro":
            leaks[path].add("#define in " + path)
        if kind == "name" and (not scope or scope_kind == "namespace"):
            names[path].add(name)
            continue
        if kind not in LOCAL_KINDS:
            continue
        if kind == "function" and name.isupper():
            continue  # a macro's use that reads like a definition: TEST(Suite, Case) { ... }
        if kind == "alias":
            # A namespace alias may be defined again as the same namespace.
            aliases[path][name] = cols[2].split("=", 1)[-1].split(";")[0].strip()
            continue
        if kind == "macro":
            names[path].add(name)
            continue
        if scope and scope_kind != "namespace":
            continue  # a member, an enumerator or a function's own local
        last = scope_name.split("::")[-1] if scope_name else ""
        in_unnamed = last.startswith("__anon")
        is_static = "static" in fields.get("properties", "").split(",")
        namespace_scope_type = kind in {"class", "struct", "union", "enum", "typedef", "alias", "variable"}
        if in_unnamed or is_static or namespace_scope_type:
            if not name.startswith("__anon"):
                names[path].add(name)
    return names, aliases, leaks


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def outside_includes(src, own_dir, allowed, library_dirs, roots):
    """True when the file includes a header of a library its own library does not link."""
    try:
        text = open(src, encoding="utf-8", errors="replace").read()
    except OSError:
        return False
    for inc in INCLUDE.findall(text):
        for root in roots:
            path = os.path.normpath(os.path.join(root, inc))
            owner = max((d for d in library_dirs if path.startswith(d + os.sep)), key=len, default=None)
            if owner is None:
                continue
            if owner != own_dir and owner not in allowed:
                return True
            break
    return False


def main():
    batch = int(sys.argv[2]) if len(sys.argv) > 2 else BATCH
    source_root = sys.argv[3] if len(sys.argv) > 3 else ""
    roots = [source_root, os.path.join(source_root, "src")] if source_root else []
    libraries = {}  # target -> (own dir, allowed dirs)
    by_target = {}
    order = []
    lines = sys.stdin.read().splitlines()
    for line in lines:
        if line.startswith("!library\t"):
            _, target, own, dirs = (line.split("\t") + [""])[:4]
            libraries[target] = (own, set(d for d in dirs.split("|") if d))
    library_dirs = {own for own, _ in libraries.values()}
    for line in lines:
        if "\t" not in line or line.startswith("!"):
            continue
        target, src = line.split("\t", 1)
        if not src.endswith((".cpp", ".cc", ".cxx", ".c")):
            continue
        if target not in by_target:
            by_target[target] = []
            order.append(target)
        by_target[target].append(src)
    every = sorted({s for srcs in by_target.values() for s in srcs})
    names, aliases, leaks = locals_of(every)
    for target in order:
        batches = []  # {names, aliases, leaked, count}
        for src in by_target[target]:
            mine, my_aliases, my_leaks = names.get(src, set()), aliases.get(src, {}), leaks.get(src, set())
            if target in libraries and roots and outside_includes(src, *libraries[target], library_dirs, roots):
                # A batch of its own: it needs libraries the others of its folder do not.
                print(f"{target}\t{src}\t{len(batches)}")
                batches.append({"names": set(), "aliases": {}, "leaked": {"#alone"}, "count": batch})
                continue

            def fits(b):
                return (b["count"] < batch and not (mine & b["names"]) and b["leaked"] == my_leaks
                        and all(b["aliases"].get(a, t) == t for a, t in my_aliases.items()))

            i = next((i for i, b in enumerate(batches) if fits(b)), len(batches))
            if i == len(batches):
                batches.append({"names": set(), "aliases": {}, "leaked": set(), "count": 0})
            b = batches[i]
            b["names"] |= mine
            b["aliases"].update(my_aliases)
            b["leaked"] = my_leaks
            b["count"] += 1
            print(f"{target}\t{src}\t{i}")

if __name__ == "__main__":
    main()
