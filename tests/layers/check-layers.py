#!/usr/bin/env python3
"""Checks that the program's includes run one way, from higher layers to lower
ones, that no file reaches itself through its includes, and that the upgrade,
which works in the folders it has checked and holds, changes no file there by
its path: it creates, renames, links and deletes through the held folders'
handles (files/HeldFolder.h), and names only the calls listed in PATH_CHANGES_ALLOWED,
each for a folder it does not check.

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

# Calls that create, change, move or delete a file or a folder named by a path.
PATH_CHANGES = re.compile(
    r"(?<![\w.>])(CreateFileW|CreateFile2|MoveFileW|MoveFileExW|ReplaceFileW|DeleteFileW|RemoveDirectoryW|"
    r"CreateDirectoryW|CreateHardLinkW|CreateSymbolicLinkW|CopyFileW|CopyFileExW|"
    r"SetFileAttributesW)\s*\(")
PATH_CHANGES_ALLOWED = {
    # Windows' own Logs folder, made where XP has none: no folder of the installation.
    ("upgrade/LocalLog.cpp", "CreateDirectoryW"),
}
COMMENT = re.compile(r"//[^\n]*")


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


def path_changes(root: Path):
    for path in sorted((root / "upgrade").glob("*.cpp")):
        name = path.relative_to(root).as_posix()
        code = COMMENT.sub("", path.read_text(encoding="utf-8"))
        for call in sorted(set(PATH_CHANGES.findall(code))):
            if (name, call) not in PATH_CHANGES_ALLOWED:
                yield f"{name} calls {call}: the upgrade changes files only through the folders it holds"


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    graph = includes(root)
    if not graph:
        print(f"no sources found under {root}")
        return 1
    problems = list(layer_breaches(graph)) + cycles(graph) + list(path_changes(root))
    for problem in problems:
        print(problem)
    print(f"{len(graph)} files read, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
