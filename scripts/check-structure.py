#!/usr/bin/env python3
"""Fails when the program's own files include each other in a circle, when one of its
functions is longer than MAX_FUNCTION_LINES lines, or when archive/ or playback/ name
anything of platform/ (they build and test alone; the archive library links no part of the
window framework).

A header and the source file of the same name are one component: X.cpp including Y.h makes
X depend on Y just as X.h including Y.h does. Every `#include "..."` of the program's files
is an edge between components; each circle is printed on a line of its own and makes the
exit status 1.

A function's length runs from the first line of its signature to its closing brace; lambdas
and local classes count towards the function that holds them.

Usage: scripts/check-structure.py [--root DIR] [FOLDER...]
FOLDER: the folders whose files are checked, relative to the root; by default the whole
program (app, archive, playback, ui, platform, tools). Includes of files outside them are
left out.
"""

import pathlib
import re
import sys

FOLDERS = ("app", "archive", "playback", "ui", "platform", "tools")
SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
MAX_FUNCTION_LINES = 64
# Comments, string and character literals, and preprocessor lines: no brace in them counts.
NOT_CODE = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^\s*#[^\n]*',
    re.DOTALL | re.MULTILINE,
)
SCOPE = re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:namespace|class|struct|union|enum|extern)\b")


def components(root, folders):
    """Each component's name (path without suffix) with the files it includes."""
    graph = {}
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            name = path.relative_to(root).with_suffix("").as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            graph.setdefault(name, set()).update(INCLUDE.findall(text))
    return graph


def edges(graph, root):
    """Component to the components it includes, within the program only."""
    result = {}
    for name, includes in graph.items():
        targets = set()
        for include in includes:
            target = pathlib.PurePosixPath(include).with_suffix("").as_posix()
            if target in graph and target != name and (root / include).is_file():
                targets.add(target)
        result[name] = sorted(targets)
    return result


def cycles(graph):
    """The circles among the components: the shortest through each member of a strongly
    connected set of them."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def connect(node):
        # Iterative Tarjan: the include graph may be deeper than Python's recursion limit.
        work = [(node, iter(graph[node]))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph[child])))
                    advanced = True
                    break
                if child in on_stack:
                    low[current] = min(low[current], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == current:
                        break
                if len(members) > 1:
                    found.append(sorted(members))

    for node in sorted(graph):
        if node not in index:
            connect(node)
    circles = []
    for members in found:
        # The shortest circle through each member, each circle once.
        seen = set()
        for member in members:
            walk = shortest_circle(graph, set(members), member)
            key = frozenset(zip(walk, walk[1:]))
            if key not in seen:
                seen.add(key)
                circles.append(walk)
    return circles


def shortest_circle(graph, inside, start):
    """The shortest walk from `start` back to it through components in `inside`."""
    previous = {}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in graph[node]:
            if child in inside and child not in previous:
                previous[child] = node
                queue.append(child)
        if start in previous:
            break
    walk = [start]
    node = previous[start]
    while node != start:
        walk.append(node)
        node = previous[node]
    walk.append(start)
    walk.reverse()
    return walk


def blank(match):
    """The match with everything but its line breaks blanked out."""
    return re.sub(r"[^\n]", " ", match.group(0))


def long_functions(path):
    """(first line, lines, signature) of each function in `path` longer than the limit."""
    code = NOT_CODE.sub(blank, path.read_text(encoding="utf-8", errors="replace"))
    found = []
    scopes = []  # per open brace: whether it opens a namespace, class or similar
    statement = 0  # where the text before the next brace starts
    position = 0
    while True:
        brace = re.compile(r"[{};]").search(code, position)
        if brace is None:
            return found
        if brace.group(0) == ";":
            statement = brace.end()
        elif brace.group(0) == "}":
            if scopes:
                scopes.pop()
            statement = brace.end()
        else:
            head = code[statement : brace.start()].strip()
            if SCOPE.match(head) or "(" not in head or "=" in head.split("(")[0]:
                scopes.append(True)
            elif all(scopes):
                end = closing_brace(code, brace.start())
                first = code.count("\n", 0, statement + code[statement:].find(head)) + 1
                last = code.count("\n", 0, end) + 1
                if last - first + 1 > MAX_FUNCTION_LINES:
                    found.append((first, last - first + 1, " ".join(head.split())[:80]))
                position = end + 1
                statement = position
                continue
            else:
                scopes.append(False)
            statement = brace.end()
        position = brace.end()


def closing_brace(code, opening):
    """Where the brace that closes the one at `opening` stands."""
    depth = 0
    for index in range(opening, len(code)):
        if code[index] == "{":
            depth += 1
        elif code[index] == "}":
            depth -= 1
            if depth == 0:
                return index
    return len(code) - 1


# Folders of plain logic, and the libraries of the window side that the archive must not link.
STANDALONE = ("archive", "playback")
FRAMEWORK_LIBRARIES = re.compile(r"\b(afx_core|platform_\w+|Qt6::\w+)")


def layer_breaches(root):
    """Lines of archive/ and playback/ that name platform/, and framework libraries that the
    archive library links."""
    found = []
    for folder in STANDALONE:
        for path in sorted((root / folder).rglob("*")):
            if not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                if "platform/" in line:
                    found.append(f"{path.relative_to(root)}:{number}: {line.strip()}")
    cmake = root / "archive" / "CMakeLists.txt"
    if cmake.is_file():
        for library in sorted(set(FRAMEWORK_LIBRARIES.findall(cmake.read_text()))):
            found.append(f"archive/CMakeLists.txt links {library}")
    return found


def main():
    arguments = sys.argv[1:]
    root = pathlib.Path(__file__).resolve().parent.parent
    if arguments[:1] == ["--root"] and len(arguments) >= 2:
        root = pathlib.Path(arguments[1]).resolve()
        arguments = arguments[2:]
    folders = [folder.rstrip("/") for folder in arguments] or list(FOLDERS)
    missing = [folder for folder in folders if not (root / folder).is_dir()]
    if missing:
        print("no such folder: " + ", ".join(missing), file=sys.stderr)
        return 2
    graph = edges(components(root, folders), root)
    found = cycles(graph)
    for walk in found:
        print("include circle: " + " -> ".join(walk))
    long = []
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                for first, lines, signature in long_functions(path):
                    long.append(f"{path.relative_to(root)}:{first}: {lines} lines: {signature}")
    for line in long:
        print("function over " + str(MAX_FUNCTION_LINES) + " lines: " + line)
    breaches = layer_breaches(root)
    for line in breaches:
        print("archive/ and playback/ stand alone: " + line)
    if found or long or breaches:
        return 1
    print(f"no include circle among {len(graph)} components, no function over "
          f"{MAX_FUNCTION_LINES} lines, archive/ and playback/ free of platform/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
