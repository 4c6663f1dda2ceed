#!/usr/bin/env python3
"""Lists the functions of src/ longer than a limit (80 lines by default).

    python3 scripts/long_functions.py [--limit N] [--rev COMMIT] [--all]

A function's length is the number of lines from the line of its name to the
line of the brace that closes its body, both counted (a one-line function is
1 line). The sources are read with a small lexer rather than a compiler, so
no build is needed and any commit can be measured (--rev reads the files of
that commit through git): comments, string and character literals (raw
strings too) and preprocessor lines are blanked first, keeping the lines;
then the braces are followed from the file's top. A brace at namespace or
class scope opens a function body when what stands before it, since the last
';', '{' or '}' at that level, holds a parameter list with no '=' before it
and ends in ')', a trailing return type, a qualifier (const, override,
noexcept...) or a constructor's initialiser list. Everything inside a body
(lambdas, local classes) belongs to the function. Braces that initialise
(`int x { 3 };`, tables) are skipped without ending the declaration.
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "try", "volatile", "&", "&&"}
SCOPE_WORDS = ("namespace", "class", "struct", "union", "enum")


def blank(text):
    """Comments, literals and preprocessor lines become blanks; newlines stay."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            out.append(c)
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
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
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = text[i + 2:k]
            j = text.find(")" + delim + '"', k)
            j = n if j < 0 else j + len(delim) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and text[i + 1:i + 2].isdigit():
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|&&|\d[\w.']*|\S")


def tokens(text):
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        yield m.group(), line


def opens_body(header):
    """Whether a '{' after these tokens (at namespace or class scope) opens a function body."""
    words = [t for t, _ in header]
    if not words or "(" not in words:
        return False
    depth = 0
    for w in words[:words.index("(")]:
        if w in "<[":
            depth += 1
        elif w in ">]":
            depth -= 1
        elif w == "=" and depth <= 0:
            return False
    last = words[-1]
    if last == ")" or last in QUALIFIERS:
        return True
    # a trailing return type
    closing = len(words) - 1 - words[::-1].index(")") if ")" in words else -1
    if "->" in words[closing:]:
        return True
    # a constructor's initialiser list ending in a braced member
    return last == "}" and ":" in words[closing:]


def name_line(header):
    """The line of the function's name: the last word before the first '(' of the header."""
    words = [t for t, _ in header]
    k = words.index("(")
    while k > 0 and not re.match(r"[A-Za-z_~]", words[k - 1]) and words[k - 1] not in ("(", ")"):
        k -= 1  # operator symbols
    return header[max(k - 1, 0)]


def functions(text):
    """(name, first line, last line) of every function body in the text."""
    toks = list(tokens(blank(text)))
    found = []
    scopes = []  # 'scope' for namespace/class bodies
    header = []
    i = 0
    while i < len(toks):
        t, line = toks[i]
        if t == "{":
            words = [w for w, _ in header]
            while words and words[0] == "template":
                # drop template<...>
                depth, k = 0, 1
                while k < len(words):
                    depth += words[k] == "<"
                    depth -= words[k] == ">"
                    k += 1
                    if depth == 0:
                        break
                words, header = words[k:], header[k:]
            first = next((w for w in words if w not in ("inline", "export", "static", "typedef", "extern")), "")
            if first in SCOPE_WORDS or (first == "" and "extern" in words) or not words:
                scopes.append("scope")
                header = []
                i += 1
                continue
            if opens_body(header):
                name_tok = name_line(header)
                depth = 1
                j = i + 1
                while j < len(toks) and depth:
                    depth += toks[j][0] == "{"
                    depth -= toks[j][0] == "}"
                    j += 1
                end_line = toks[j - 1][1]
                k = words.index("(")
                name = qualified_name(words[:k])
                found.append((name, name_tok[1], end_line))
                header = []
                i = j
                continue
            # an initialiser: skipped, the declaration goes on
            depth = 1
            header.append((t, line))
            j = i + 1
            while j < len(toks) and depth:
                depth += toks[j][0] == "{"
                depth -= toks[j][0] == "}"
                header.append(toks[j])
                j += 1
            i = j
            continue
        if t == "}":
            if scopes:
                scopes.pop()
            header = []
        elif t == ";":
            header = []
        elif t == ":" and header and header[-1][0] in ("public", "private", "protected"):
            header = []
        else:
            header.append((t, line))
        i += 1
    return found


def qualified_name(words):
    """The name the words before a parameter list end in: A::B::f, A::~A, operator==."""
    k = len(words)
    while k > 0 and words[k - 1] not in ("::",) and not re.match(r"[A-Za-z_~]", words[k - 1]):
        k -= 1  # operator symbols
    if k > 1 and words[k - 2] == "operator":
        k -= 1
    start = k - 1
    while start >= 2 and words[start - 1] == "::" and re.match(r"[A-Za-z_]", words[start - 2]):
        start -= 2
    if start >= 1 and words[start - 1] == "~":
        start -= 1
    return "".join(words[max(start, 0):]) or "?"


def sources(rev):
    if rev:
        names = subprocess.run(["git", "ls-tree", "-r", "--name-only", rev, "src"], check=True,
                               capture_output=True, text=True).stdout.split()
        for n in names:
            if n.endswith((".h", ".cpp")):
                yield n, subprocess.run(["git", "show", f"{rev}:{n}"], check=True, capture_output=True,
                                        text=True, errors="replace").stdout
    else:
        for p in sorted(Path("src").rglob("*")):
            if p.suffix in (".h", ".cpp"):
                yield str(p), p.read_text(errors="replace")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--limit", type=int, default=80)
    ap.add_argument("--rev")
    ap.add_argument("--all", action="store_true", help="list every function, not only the long ones")
    a = ap.parse_args()
    long = []
    for path, text in sources(a.rev):
        for name, first, last in functions(text):
            length = last - first + 1
            if a.all or length > a.limit:
                long.append((length, f"{path}:{first}", name))
    for length, where, name in sorted(long, reverse=True):
        print(f"{length:5d}  {name}  {where}")
    if not a.all:
        print(f"{len(long)} functions over {a.limit} lines", file=sys.stderr)


if __name__ == "__main__":
    main()
