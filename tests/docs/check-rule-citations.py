#!/usr/bin/env python3
"""Every function docs/journal.md's table "Where each rule is kept" names for a
rule cites that rule ("journal rule J4", "journal rules J3, J7") in its body or
in the comment just above it, so that the table and the code cannot drift apart.
Names in parentheses tell where a function finds what it keeps; names that are
no function of ours (a type, a member) are looked for as functions only.

Usage: check-rule-citations.py <source root>
"""
import pathlib
import re
import sys

ROW = re.compile(r"^\| (J\d+) \| (.*) \|$")
NAME = re.compile(r"`([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)?)`")
CITATION = re.compile(r"journal rules? ((?:J\d+(?:, | and )?)+)")


def outside_parentheses(cell):
    depth, kept = 0, []
    for character in cell:
        depth += character == "("
        if depth == 0:
            kept.append(character)
        depth -= character == ")" and depth > 0
    return "".join(kept)


def definitions(sources, name):
    """Each (text, start of its comment, end of its body) where the function is defined."""
    cls, _, function = name.rpartition("::")
    qualified = re.escape(f"{cls}::{function}" if cls else function)
    # A definition: the name at a line's start or after a return type, then its
    # parameters and, on a later line or the same one, its body's brace.
    pattern = re.compile(r"^[^\s/#][^;(]*?\b" + qualified + r"\s*\([^;{]*?\)[^;{]*?\{", re.M | re.S)
    inline = re.compile(r"^\s+[^;(]*?\b" + re.escape(function) + r"\s*\([^;{]*?\)[^;{]*?\{", re.M | re.S)
    found = []
    for text in sources:
        for match in list(pattern.finditer(text)) + (list(inline.finditer(text)) if cls else []):
            if cls and match.re is inline and f"class {cls}" not in text and f"struct {cls}" not in text:
                continue
            body_start = match.end() - 1
            depth, at = 0, body_start
            while at < len(text):
                depth += text[at] == "{"
                depth -= text[at] == "}"
                if depth == 0:
                    break
                at += 1
            comment_start = match.start()
            lines_before = text[: match.start()].splitlines(keepends=True)
            while lines_before and lines_before[-1].lstrip().startswith("//"):
                comment_start -= len(lines_before.pop())
            found.append((text, comment_start, at))
    return found


def cited(text, start, end, rule):
    return any(rule in re.split(r", | and ", match.group(1)) for match in CITATION.finditer(text[start:end]))


def main(root):
    table = (root / "docs" / "journal.md").read_text(encoding="utf-8")
    sources = [path.read_text(encoding="utf-8") for folder in ("system", "files", "upgrade", "ui")
               for path in sorted((root / folder).glob("*.[ch]*"))]
    problems, rows = [], 0
    for line in table.splitlines():
        row = ROW.match(line)
        if not row:
            continue
        rows += 1
        rule, cell = row.groups()
        names = NAME.findall(outside_parentheses(cell))
        functions = [(name, definitions(sources, name)) for name in names]
        functions = [(name, found) for name, found in functions if found]
        if not functions:
            problems.append(f"{rule}: the table names no function of ours")
        for name, found in functions:
            if not any(cited(text, start, end, rule) for text, start, end in found):
                problems.append(f"{rule}: {name} does not cite it")
    if rows == 0:
        problems.append("docs/journal.md has no table of where each rule is kept")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
