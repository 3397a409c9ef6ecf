#!/usr/bin/env python3
"""Checks the rules of the source tree's structure that a compiler does not:

  includes   no circle of #include lines among the window framework's files
  functions  no function of the program over 64 lines
  layers     archive/ and playback/ name nothing of platform/, and the archive library
             links no part of the framework

Usage: scripts/check-structure.py [CHECK ...]   (all checks when none is named)
Prints every finding and exits 1 when there is one.
"""

import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
FRAMEWORK = "platform/framework"
PROGRAM_FOLDERS = ["app", "archive", "playback", "ui", "platform", "tools"]
MAX_FUNCTION_LINES = 64
SOURCE_SUFFIXES = {".cpp", ".h"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# Statements whose block is no function's body, and what ends the line before a definition.
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "else", "do", "case"}
ENDS = (";", "{", "}", ":")
STRING = re.compile(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'')


def sources(folder):
    return sorted(p for p in (ROOT / folder).rglob("*") if p.suffix in SOURCE_SUFFIXES)


def check_includes():
    """Circles among the framework's file pairs: A -> B when A.h or A.cpp includes B.h."""
    graph = {}
    for path in sources(FRAMEWORK):
        unit = path.stem
        targets = graph.setdefault(unit, set())
        for line in path.read_text(errors="replace").splitlines():
            match = INCLUDE.match(line)
            if match and match.group(1).startswith(FRAMEWORK + "/"):
                target = pathlib.Path(match.group(1)).stem
                if target != unit:
                    targets.add(target)
    return [f"include circle in {FRAMEWORK}: " + " -> ".join(cycle + [cycle[0]]) +
            f" (file pairs that include one another: {', '.join(sorted(group))})"
            for group, cycle in circles(graph)]


def circles(graph):
    """One circle through each strongly connected group of more than one file pair."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(set(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return [(group, path_within(graph, group)) for group in groups]


def path_within(graph, group):
    """A circle inside `group`, found by walking from its first member back to it."""
    start = min(group)
    trail, seen = [start], {start}
    while True:
        onward = sorted(t for t in graph[trail[-1]] if t in group)
        if start in onward and len(trail) > 1:
            return trail
        step = next((t for t in onward if t not in seen), None)
        if step is None:
            return trail
        trail.append(step)
        seen.add(step)


def code_of(line, in_comment):
    """The line without strings, characters and comments, and whether a block comment goes on."""
    text = ""
    rest = STRING.sub('""', line)
    while rest:
        if in_comment:
            end = rest.find("*/")
            if end < 0:
                return text, True
            rest, in_comment = rest[end + 2:], False
            continue
        start_block, start_line = rest.find("/*"), rest.find("//")
        if start_line >= 0 and (start_block < 0 or start_line < start_block):
            return text + rest[:start_line], False
        if start_block < 0:
            return text + rest, False
        text, rest, in_comment = text + rest[:start_block], rest[start_block + 2:], True
    return text, in_comment


def long_functions(path):
    """(first line, length, signature) of each function in `path` longer than the limit."""
    lines = path.read_text(errors="replace").splitlines()
    codes, in_comment = [], False
    for line in lines:
        code, in_comment = code_of(line, in_comment)
        codes.append(code.rstrip())
    found, number = [], 0
    while number < len(lines):
        start = definition_start(lines, codes, number)
        if start is None:
            number += 1
            continue
        depth, end = 0, number
        for end in range(number, len(lines)):
            depth += codes[end].count("{") - codes[end].count("}")
            if depth <= 0:
                break
        length = end - start + 1
        if length > MAX_FUNCTION_LINES:
            found.append((start + 1, length, lines[start].strip()))
        number = end + 1
    return found


def definition_start(lines, codes, number):
    """Where the function whose body opens on line `number` begins, or None when no function's
    body opens there. clang-format puts a definition's first line at the start of the line or
    one level into a class, and wraps its parameters and initialisers below it."""
    if not codes[number].endswith("{") or ")" not in codes[number]:
        return None
    start = number
    while start > 0 and codes[start - 1].strip() and not codes[start - 1].endswith(ENDS) \
            and not codes[start - 1].lstrip().startswith("#"):
        start -= 1
    head = lines[start]
    indent = len(head) - len(head.lstrip())
    first = re.match(r"[A-Za-z_~]\w*", head.lstrip())
    if indent > 4 or first is None or first.group(0) in KEYWORDS:
        return None
    return start


def check_functions():
    findings = []
    for folder in PROGRAM_FOLDERS:
        for path in sources(folder):
            for line, length, signature in long_functions(path):
                relative = path.relative_to(ROOT)
                findings.append(f"{relative}:{line}: {length} lines: {signature}")
    return findings


def check_layers():
    grep = subprocess.run(["git", "grep", "-n", "platform/", "--", "archive/", "playback/"],
                          cwd=ROOT, capture_output=True, text=True)
    findings = [f"names platform/: {line}" for line in grep.stdout.splitlines()]
    cmake = (ROOT / "archive/CMakeLists.txt").read_text()
    for library in ("afx_core", "platform_framework", "Qt6::"):
        if library in cmake:
            findings.append(f"archive/CMakeLists.txt links {library}")
    return findings


CHECKS = {"includes": check_includes, "functions": check_functions, "layers": check_layers}


def main(names):
    unknown = [name for name in names if name not in CHECKS]
    if unknown:
        print(__doc__, file=sys.stderr)
        return 2
    failed = False
    for name in names or CHECKS:
        findings = CHECKS[name]()
        print(f"{name}: {'ok' if not findings else f'{len(findings)} finding(s)'}")
        for finding in findings:
            print(f"  {finding}")
        failed = failed or bool(findings)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
