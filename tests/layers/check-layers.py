#!/usr/bin/env python3
"""Checks that the program's includes run one way, from higher layers to lower
ones, and that no file reaches itself through its includes.

Layers, each allowed to include only itself and what is listed:
  ui -> upgrade, window, files, system, res   res -> window, upgrade (data for ui)
  upgrade -> files, system                    window -> files, system
  files -> system (working on files, beside the other system services)
Prints each breach and exits 1 when there is any.
"""
import re
import sys
from pathlib import Path

ALLOWED = {
    "system": {"system"},
    "files": {"files", "system"},
    "window": {"window", "files", "system"},
    "upgrade": {"upgrade", "files", "system"},
    "res": {"res", "window", "upgrade", "files", "system"},
    "ui": {"ui", "upgrade", "window", "files", "system", "res"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def includes(root: Path):
    graph = {}
    for folder in ALLOWED:
        for path in sorted((root / folder).glob("*.[ch]*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            graph[name] = INCLUDE.findall(path.read_text(encoding="utf-8"))
    return graph


def layer_breaches(graph):
    for name, targets in graph.items():
        layer = name.split("/")[0]
        for target in targets:
            if "/" not in target:
                continue  # a generated file beside the build, such as the icon
            if target.split("/")[0] not in ALLOWED[layer]:
                yield f"{name} includes {target}: {layer}/ may include only {sorted(ALLOWED[layer])}"


def cycles(graph):
    # Files reach each other through headers: a .cpp counts as its header's twin.
    def unit(name):
        return re.sub(r"\.cpp$", ".h", name)

    edges = {}
    for name, targets in graph.items():
        edges.setdefault(unit(name), set()).update(unit(t) for t in targets if t in graph or unit(t) in graph)
    for node in edges:
        edges[node].discard(node)
    state = {}
    found = []

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                found.append(" -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    return [f"a circle of includes: {c}" for c in found]


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    graph = includes(root)
    if not graph:
        print(f"no sources found under {root}")
        return 1
    problems = list(layer_breaches(graph)) + cycles(graph)
    for problem in problems:
        print(problem)
    print(f"{len(graph)} files read, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
