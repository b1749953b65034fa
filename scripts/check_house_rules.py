#!/usr/bin/env python3
"""Checks the limits CONTRIBUTING.md sets for the project's production code.

  - no file over 600 lines;
  - no function over 80 lines (the selector switch of the entry point may
    stay whole: its cases are one table);
  - every #include between vxhost's folders runs downward, in the order of
    VXHOST_LAYERS in vxhost/CMakeLists.txt;
  - the tree follows .clang-format (with --format, since it needs the
    clang-format that CONTRIBUTING.md names).

Warnings are the compiler's to refuse: the build turns them into errors.
Prints every breach as FILE:LINE: what, and exits 1 when there is one.

  scripts/check_house_rules.py [--format] [--layers]   (--layers prints the layer picture)
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCTION = ["include", "src", "toolbox", "vxhost"]
SOURCE_ENDINGS = (".c", ".cpp", ".h")
MAX_FILE_LINES = 600
MAX_FUNCTION_LINES = 80
# Functions allowed to be longer, by file and name: one switch over the
# selectors, which reads best as the single table it is.
LONG_FUNCTIONS_ALLOWED = {("src/entry/extension_classes.h", "Dispatch")}


def production_files():
    for top in PRODUCTION:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def blank_out(text):
    """The text with comments, strings and character literals replaced by
    spaces (line breaks kept), so that braces inside them are not counted."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


FUNCTION_HEAD = re.compile(
    r"(~?[A-Za-z_][\w:<>,~]*)\s*\([^;{}]*\)\s*"
    r"(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?(?:->\s*[\w:<>,\s*&]+)?"
    r"(?::\s*[^;{}]*(?:\{[^{}]*\}[^;{}]*)*)?$",
    re.S)
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}


def long_functions(path, text):
    """(line, name, length) of every function body longer than the limit."""
    code = blank_out(text)
    found = []
    stack = []  # (kind, start index, start line, name)
    line = 1
    last = 0  # where the text before the current brace starts
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        elif c == "{":
            head = code[last:i].strip()
            kind, name = "block", ""
            in_function = any(k == "function" for k, *_ in stack)
            if not in_function:
                m = FUNCTION_HEAD.search(head)
                if m and m.group(1).split("::")[-1] not in NOT_FUNCTIONS and not re.search(r"=\s*$", head):
                    kind, name = "function", m.group(1)
            stack.append((kind, i, line, name))
            last = i + 1
        elif c == "}":
            if stack:
                kind, _, start, name = stack.pop()
                length = line - start + 1
                if kind == "function" and length > MAX_FUNCTION_LINES:
                    if (path, name.split("::")[-1]) not in LONG_FUNCTIONS_ALLOWED:
                        found.append((start, name, length))
            last = i + 1
        elif c == ";":
            last = i + 1
    return found


def vxhost_layers():
    cmake = open(os.path.join(ROOT, "vxhost", "CMakeLists.txt")).read()
    m = re.search(r"set\(VXHOST_LAYERS ([^)]*)\)", cmake)
    layers = m.group(1).split() if m else []
    # The live window's module, BioSig's reader and the program sit on top
    # of everything.
    return layers + ["window", "biosig_reader", "."]


def include_edges():
    """(from folder, to folder, file, line) of each include between vxhost's folders."""
    edges = []
    folders = set(vxhost_layers())
    base = os.path.join(ROOT, "vxhost")
    for folder, _, names in os.walk(base):
        for name in names:
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, base)
            here = rel.split(os.sep)[0] if os.sep in rel else "."
            for number, text in enumerate(open(path, encoding="utf-8"), 1):
                m = re.match(r'\s*#\s*include\s+"([^"/]+)/', text)
                if m and m.group(1) in folders and m.group(1) != here:
                    edges.append((here, m.group(1), os.path.relpath(path, ROOT), number))
    return edges


def check_layers(problems):
    order = {name: k for k, name in enumerate(vxhost_layers())}
    for here, there, path, number in include_edges():
        if here not in order:
            problems.append(f"{path}:{number}: the folder '{here}' is not a layer in VXHOST_LAYERS (vxhost/CMakeLists.txt)")
        elif order[there] > order[here]:
            problems.append(f"{path}:{number}: '{here}' includes '{there}', a layer above it")


def print_layers():
    layers = vxhost_layers()
    uses = {}
    for here, there, *_ in include_edges():
        uses.setdefault(here, set()).add(there)
    for name in reversed(layers):
        below = sorted(uses.get(name, ()), key=layers.index, reverse=True)
        print(f"  {name:<11} uses {', '.join(below) if below else '-'}")


def check_format(problems):
    files = [f for f in production_files()] + [
        os.path.relpath(os.path.join(d, n), ROOT)
        for top in ("tests", "bench", "examples")
        for d, _, ns in os.walk(os.path.join(ROOT, top))
        for n in ns if n.endswith(SOURCE_ENDINGS)]
    run = subprocess.run(["clang-format", "--dry-run", "-Werror", *files], cwd=ROOT,
                         capture_output=True, text=True)
    if run.returncode != 0:
        shown = sorted({l.split(":")[0] for l in run.stderr.splitlines() if ": error:" in l})
        for f in shown:
            problems.append(f"{f}: not formatted as .clang-format says (clang-format -i {f})")
        if not shown:
            problems.append("clang-format failed: " + run.stderr.strip())


def main(argv):
    if "--layers" in argv:
        print_layers()
        return 0
    problems = []
    for path in production_files():
        text = open(os.path.join(ROOT, path), encoding="utf-8").read()
        lines = text.count("\n")
        if lines > MAX_FILE_LINES:
            problems.append(f"{path}:1: {lines} lines, more than {MAX_FILE_LINES}; split it by what its parts do")
        for start, name, length in long_functions(path, text):
            problems.append(f"{path}:{start}: {name} is {length} lines, more than {MAX_FUNCTION_LINES}")
    check_layers(problems)
    if "--format" in argv:
        check_format(problems)
    for p in problems:
        print(p)
    if problems:
        print(f"house rules: {len(problems)} to mend (CONTRIBUTING.md says why)")
        return 1
    print("house rules: kept")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
