#!/usr/bin/env python3
"""Checks the installed headers: check_headers.py INCLUDE_DIR ADDRESSES_CPP

- every #include names a standard header or an installed <vestra/...> one
  (never a quoted path, never another folder of the build's sources);
- nothing is declared outside namespace vestra;
- every function declared without its body (not a constructor, not
  defaulted or deleted) has its address taken in ADDRESSES_CPP, and nothing
  else does, so that linking the consumer shows each is defined in the
  installed libraries.
Prints what fails, one line each, and exits 1 when anything does."""

import pathlib
import re
import sys


problems = []


def strip(text):
    """The text without comments, literals and preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\])*'", "''", text)
    return "\n".join("" if line.lstrip().startswith("#") else line for line in text.split("\n"))


def check_includes(path, text, root):
    for line in text.split("\n"):
        m = re.match(r"\s*#\s*include\s*(.*)", line)
        if not m:
            continue
        target = m.group(1).strip()
        if target.startswith('"'):
            problems.append(f"{path}: includes the quoted path {target}")
        elif target.startswith("<vestra/"):
            if not (root / target[1:-1]).is_file():
                problems.append(f"{path}: includes {target}, which is not installed")
        elif "/" in target or "." in target:
            problems.append(f"{path}: includes {target}, which is no standard header")


def function_name(statement):
    """The declared name of a statement that declares a function, or None."""
    s = " ".join(statement.split())
    if re.match(r"(using|typedef|static_assert|template)\b", s):
        return None
    depth = 0
    for i, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "=" and depth == 0 and not re.search(r"operator\s*[=!<>]*$", s[:i]):
            return None  # a variable with its value
        elif c == "(" and depth == 0:
            head = s[:i].rstrip()
            m = re.search(r"(operator\s*\S+|~?\w+)$", head)
            if not m:
                return None
            rest = s[i:]
            if re.search(r"=\s*(default|delete|0)\s*$", rest):
                return None
            return m.group(1).replace(" ", ""), s.startswith("friend ")
    return None


def declarations(path, text):
    scopes = []  # (kind, name)
    head = ""
    found = []
    parens = 0  # braces within parentheses are values (a default argument)
    for c in strip(text):
        if c in "()":
            parens += 1 if c == "(" else -1
            head += c
        elif parens > 0:
            head += c
        elif c == "{":
            h = " ".join(head.split())
            head = ""
            if scopes and scopes[-1][0] == "block":
                scopes.append(("block", None))
                continue
            m = re.fullmatch(r"(?:inline\s+)?namespace\s+([\w:]+)", h)
            if m:
                names = m.group(1).split("::")
                if not scopes and names[0] != "vestra":
                    problems.append(f"{path}: namespace {m.group(1)} outside namespace vestra")
                scopes.extend(("namespace", n) for n in names)
                continue
            if not scopes:
                problems.append(f"{path}: '{h} {{' outside namespace vestra")
            m = re.match(r"(?:template\s*<[^>]*>\s*)?(class|struct|union)\s+(\w+)[^()]*$", h)
            if m and "=" not in h:
                scopes.append(("class", m.group(2)))
            else:
                scopes.append(("block", None))
        elif c == "}":
            head = ""
            if scopes:
                scopes.pop()
        elif c == ";":
            h = " ".join(head.split())
            head = ""
            if not h:
                continue
            if not scopes:
                problems.append(f"{path}: '{h};' outside namespace vestra")
                continue
            if scopes[-1][0] == "block":
                continue
            named = function_name(h)
            if named is None:
                continue
            name, friend = named
            owner = [n for k, n in scopes if k == "namespace" or (k == "class" and not friend)]
            if scopes[-1][0] == "class" and not friend and name.lstrip("~") == scopes[-1][1]:
                continue  # constructors and the destructor: the consumer makes each class
            found.append("::".join(owner + [name]))
        elif c == ":" and head.rstrip().endswith(("public", "private", "protected")) and \
                scopes and scopes[-1][0] == "class":
            head = ""
        else:
            head += c
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    addresses = pathlib.Path(sys.argv[2]).read_text()
    declared = set()
    headers = sorted(root.glob("vestra/**/*.hpp"))
    if not headers:
        problems.append(f"no header under {root}/vestra")
    for path in headers:
        text = path.read_text()
        check_includes(path.relative_to(root), text, root)
        declared.update(declarations(path.relative_to(root), text))
    taken = set(m.replace(" ", "") for m in re.findall(r"&\s*(vestra(?:::(?:operator\s*[^\s(),]+|\w+))+)",
                                                        strip(addresses)))
    for name in sorted(declared - taken):
        problems.append(f"{name} is declared and {sys.argv[2]} does not take its address")
    for name in sorted(taken - declared):
        problems.append(f"{sys.argv[2]} takes the address of {name}, which no installed header declares alone")
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(headers)} headers: includes, namespace and {len(declared)} declared functions checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
