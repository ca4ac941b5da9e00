#!/usr/bin/env python3
"""Finds sources that use a type or macro of the project without including
its header, directly or through the headers they include.

The test command compiles sources a few at a time as one unit, where a
source also sees what the sources before it included: a missing include
compiles there and fails in a plain build, which compiles each source alone.
Compiling every source alone again costs about as much as the build; this
reads the sources instead. It knows the types, aliases and macros that the
project's headers and sources define (not forward or friend declarations,
not functions), follows each source's includes, and reports every name that
the source uses unqualified or through a namespace, defines nowhere it
sees, and that the project defines in a file the source does not include.

    check_own_includes.py <source root>

Exits with 1 and one line for each finding when there is any.
"""
import bisect
import os
import re
import sys

FOLDERS = ("platform", "framework", "game", "tools", "tests", "bench", "fuzz")

COMMENT_OR_TEXT = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# A definition: class, struct, union or enum with a body (after a base list),
# an alias, a typedef, a macro.
TYPE_DEFINITION = re.compile(
    r'\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)'
    r'\s*(?:final\s*)?(?::[^;{()]*)?\{')
FORWARD = re.compile(r'(?<!friend )\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)\s*;')
ALIAS = re.compile(r'\busing\s+([A-Za-z_]\w*)\s*=')
TYPEDEF = re.compile(r'\btypedef\b[^;{}]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*;')
MACRO = re.compile(r'^\s*#\s*define\s+([A-Za-z_]\w*)', re.M)
CALL = re.compile(r'\b([A-Za-z_]\w*)\s*\((?:[^;{}()]|\([^;{}()]*\))*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?[;{]')
TEMPLATE_PARAMETER = re.compile(r'[<,]\s*(?:typename|class)\s*(?:\.\.\.\s*)?([A-Za-z_]\w*)')
# A plain test's suite name names no type.
TEST_SUITE = re.compile(r'\bTEST\s*\(\s*([A-Za-z_]\w*)')
NAMESPACE = re.compile(r'\bnamespace\s+([A-Za-z_]\w*)')
# A name and what stands just before it.
USE = re.compile(r'(\.|->|::)?\s*\b([A-Za-z_]\w*)\b')
QUALIFIER = re.compile(r'([A-Za-z_]\w*)\s*(?:<[^<>;{}]*>)?\s*::\s*$')


def strip(text):
    """The code without its comments, string and character literals."""
    def blank(match):
        # Keeps the lines, so that a finding names its line.
        return (" " if match.group(0).startswith("/") else '""') + "\n" * match.group(0).count("\n")
    return COMMENT_OR_TEXT.sub(blank, text)


NAMESPACE_BRACE = re.compile(r'(?:\bnamespace(?:\s+[A-Za-z_][\w:]*)?|\bextern\s*""\s*)\s*$')


def class_depths(code):
    """The positions of the braces and, after each, how many of the braces
    open there are not a namespace's (0: namespace scope)."""
    positions, depths = [0], [0]
    stack = []
    for match in re.finditer(r'[{}]', code):
        if match.group(0) == "{":
            stack.append(not NAMESPACE_BRACE.search(code, max(0, match.start() - 200), match.start()))
        elif stack:
            stack.pop()
        positions.append(match.start())
        depths.append(sum(stack))
    return positions, depths


def definitions(code):
    """The types and aliases defined at namespace scope, the macros, and the
    types declared ahead (forward declarations)."""
    positions, depths = class_depths(code)

    def at_namespace_scope(match):
        return depths[bisect.bisect_right(positions, match.start()) - 1] == 0

    names = set()
    for pattern in (TYPE_DEFINITION, ALIAS, TYPEDEF):
        names.update(m.group(1) for m in pattern.finditer(code) if at_namespace_scope(m))
    names.update(MACRO.findall(code))
    # A function or a call of that name (a member function called in its
    # class, a helper of the file's own) is no use of a type.
    # Types defined in a class or a function are seen there.
    declared = set(FORWARD.findall(code)) | set(CALL.findall(code))
    for pattern in (TYPE_DEFINITION, ALIAS, TYPEDEF, TEMPLATE_PARAMETER, TEST_SUITE):
        declared.update(pattern.findall(code))
    return names, declared


def main():
    root = os.path.abspath(sys.argv[1])
    files = {}
    for folder in FOLDERS:
        for base, _, names in os.walk(os.path.join(root, folder)):
            # A fuzz target's corpus holds inputs, not sources.
            if os.path.relpath(base, root).startswith(os.path.join("fuzz", "corpus")):
                continue
            for name in names:
                if name.endswith((".cpp", ".hpp", ".h")):
                    path = os.path.relpath(os.path.join(base, name), root)
                    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                        files[path] = f.read()

    code = {path: strip(text) for path, text in files.items()}
    includes = {}
    defined = {}
    where = {}
    namespaces = set()
    for path, text in code.items():
        found = []
        for name in INCLUDE.findall(files[path]):
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if beside in files:
                found.append(beside)
            elif name in files:
                found.append(name)
        includes[path] = found
        # Macros of a source are its own; the include lines are no uses.
        defined[path], declared = definitions(text)
        if path.endswith((".hpp", ".h")):
            for name in defined[path]:
                where.setdefault(name, []).append(path)
        defined[path] |= declared
        namespaces.update(NAMESPACE.findall(text))

    def closure(path):
        seen = {path}
        todo = [path]
        while todo:
            for header in includes[todo.pop()]:
                if header not in seen:
                    seen.add(header)
                    todo.append(header)
        return seen

    findings = []
    for path in sorted(files):
        if not path.endswith(".cpp"):
            continue
        visible = set()
        for seen in closure(path):
            visible |= defined[seen]
        text = code[path]
        body = re.sub(r'^[ \t]*#[ \t]*(?:include|pragma)[^\n]*', "", text, flags=re.M)
        reported = set()
        for match in USE.finditer(body):
            access, name = match.group(1), match.group(2)
            if name in visible or name in reported or name not in where:
                continue
            if access in (".", "->"):
                continue
            if access == "::":
                qualifier = QUALIFIER.search(body, 0, match.start(2))
                # A member of a class is the class's business; a name in a
                # namespace is the file's.
                if qualifier and qualifier.group(1) not in namespaces:
                    continue
            reported.add(name)
            line = body.count("\n", 0, match.start(2)) + 1
            findings.append(f"{path}:{line}: uses {name}, defined in {where[name][0]}, which it does not include")
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} use(s) of a name whose header is not included: a build that compiles "
              "each source alone fails there", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
