#!/usr/bin/env python3
"""The documents point only at what is there: every relative link (and its
anchor) and every file of the repository they name in backticks.

Usage: check-docs.py <source root>
"""
import pathlib
import re
import sys

# Folders of the repository: a backticked path under one of them names a file or folder of it.
TOP_FOLDERS = ("system", "files", "window", "upgrade", "ui", "res", "forms", "tests", "scripts", "docs", ".ci")
LINK = re.compile(r"\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\s]+)`")
HEADING = re.compile(r"^#{1,6} +(.*?) *$")


def anchor_of(heading):
    """The anchor a heading gets where the documents are read (GitHub's rule)."""
    text = heading.replace("`", "").strip().lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def anchors_in(path):
    anchors, fenced = set(), False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and (match := HEADING.match(line)):
            anchors.add(anchor_of(match.group(1)))
    return anchors


def problems_in(document, root):
    text = document.read_text(encoding="utf-8")
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue  # not a file of ours
        name, _, anchor = target.partition("#")
        linked = (document.parent / name).resolve() if name else document
        if not linked.exists():
            yield f"{document.relative_to(root)}: the link {target} names no file"
        elif anchor and linked.suffix == ".md" and anchor not in anchors_in(linked):
            yield f"{document.relative_to(root)}: the link {target} names no heading"
    for named in CODE.findall(text):
        if named.split("/")[0] in TOP_FOLDERS and "/" in named and not re.search(r"[<*…]", named):
            if not (root / named).exists():
                yield f"{document.relative_to(root)}: `{named}` is not in the repository"


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    documents = [root / "README.md", *sorted((root / "docs").glob("*.md")), *sorted(root.glob("*/README.md"))]
    problems = [problem for document in documents for problem in problems_in(document, root)]
    for problem in problems:
        print(problem)
    print(f"{len(documents)} documents, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
