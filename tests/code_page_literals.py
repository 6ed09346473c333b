#!/usr/bin/python3
"""Finds accented string literals that would reach the program's text as
UTF-8 bytes.

Every text inside the program is code page 850 (src/platform/base/cp850.h);
source files are UTF-8. An accented literal therefore has to pass through
one of the two conversions: the `_cp`/`_cpv` suffix (at compile time), or
base::Utf8ToCp850 (at run time). A literal that reaches a std::string, a
message or the screen without either shows "├º" where "ç" was meant.

What is accepted, besides a suffixed literal:
  - the direct argument of base::Utf8ToCp850 (never of a `_cp` literal: that
    would convert twice, and is reported);
  - the reports' wrapper Cp(...) of the same conversion;
  - an element of a braced table (`{"...", ...}`) whose declaration does not
    name std::string, and the value of a `const char*` declaration: such
    text is UTF-8 by the house convention and is converted where it is
    used;
  - the literals of the statements named in ALLOWED below, UTF-8 on
    purpose and converted later.
Everything else (a call argument, an operand of `+`, an assignment, a
return) is reported with its file and line. Tests and test helpers are not
scanned: they compare with texts of their own and hold UTF-8 replies on
purpose.

Usage: code_page_literals.py SOURCE_ROOT   (exit status 1 on findings)
"""

import os
import re
import sys

# UTF-8 collections converted where they are used, which the rules above
# cannot see: (file under src/, a text of the literal or of its statement).
ALLOWED = {
    # Heading() converts each word of its list.
    ("contracts/contrato.cpp", "Heading("),
    # The browse's hints are gathered in UTF-8 and converted in one loop.
    ("processes/empresas.cpp", "hints"),
    # const char* titles of the audit report, passed through Cp().
    ("reports/rltaudi.cpp", "KindTitle("),
    ("reports/rltaudi.cpp", "const std::string title = std::string("),
    # const char* headings returned by a switch, passed through Cp().
    ("reports/rltne.cpp", "PROCESSOS COM SESSÃO"),
    # The month names, passed through Cp() one by one.
    ("reports/rltodos.cpp", "static const char* kNames[]"),
    # The settings file's faults: status messages, UTF-8 like every status
    # message, converted where the start-up shows them.
    ("runtime/installation_settings.cpp", "InvalidArgument("),
    ("runtime/installation_settings.cpp", "PermissionDenied("),
    # The block-letter banner, converted line by line where it is drawn.
    ("shell/startup.cpp", "constexpr std::string_view kBanner[6]"),
}

SUFFIXES = ("_cp", "_cpv")
# base::Utf8ToCp850, and the reports' one-line wrapper of it
# (src/reports/report_rows.h), just before the literal's opening bracket.
CONVERSION = re.compile(r"(\bUtf8ToCp850|\bCp)\s*$")
# A declaration of UTF-8 text: `const char* x = ...`, `const char x[] = ...`.
UTF8_DECLARATION = re.compile(r"\bchar\s*(\*\s*)?\w+\s*(\[[^\]]*\])?\s*=[^=]")


def tokens(text):
    """String literals and brackets of C++ source, comments skipped.

    Yields (kind, start, end, body, suffix); kind is '"' for a literal,
    else the bracket or operator character itself.
    """
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "#" and (i == 0 or text[i - 1] == "\n"):
            # A preprocessor line (#include "..." is no text).
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            delim = raw.group(1)
            end = text.find(")" + delim + '"', i + raw.end())
            body = text[i + raw.end():end]
            j = end + len(delim) + 2
            suffix = re.match(r"\w*", text[j:]).group(0)
            yield ('"', i, j + len(suffix), body, suffix)
            i = j + len(suffix)
            continue
        if c == "'":
            if i > 0 and text[i - 1].isalnum():  # digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            body = text[i + 1:j]
            j += 1
            suffix = re.match(r"\w*", text[j:]).group(0)
            yield ('"', i, j + len(suffix), body, suffix)
            i = j + len(suffix)
            continue
        if c in "(){}[];+=,?:":
            yield (c, i, i + 1, "", "")
        i += 1


def groups(text):
    """Adjacent literals as one (C++ joins them), with their context: the
    innermost open bracket and its position, and the token before and
    after the group."""
    stack = []  # (bracket, position)
    toks = list(tokens(text))
    k = 0
    while k < len(toks):
        kind, start = toks[k][0], toks[k][1]
        if kind in "({[":
            stack.append((kind, start))
        elif kind in ")}]":
            if stack:
                stack.pop()
        elif kind == '"':
            first = k
            while k + 1 < len(toks) and toks[k + 1][0] == '"':
                k += 1
            members = toks[first:k + 1]
            before = toks[first - 1][0] if first > 0 else ""
            after = toks[k + 1][0] if k + 1 < len(toks) else ""
            yield members, (stack[-1] if stack else (";", 0)), before, after
        k += 1


def declaration_of(text, at, stops=";}"):
    """The text of the statement before `at`, back to one of `stops`."""
    j = at
    while j > 0 and text[j - 1] not in stops:
        j -= 1
    return text[j:at]


def findings(path, rel):
    text = open(path, encoding="utf-8").read()
    found = []
    for members, (bracket, at), before, after in groups(text):
        body = "".join(m[3] for m in members)
        suffixes = {m[4] for m in members if m[4]}
        line = text.count("\n", 0, members[0][1]) + 1
        opener = text[max(0, at - 30):at]
        converted = bracket == "(" and CONVERSION.search(opener) is not None
        if suffixes & set(SUFFIXES):
            if converted:
                found.append((rel, line, body, "converted twice"))
            continue
        if all(ord(ch) < 128 for ch in body):
            continue
        if converted:
            continue
        statement = declaration_of(text, members[0][1], ";")
        if any(f == rel and (name in statement or name in body)
               for f, name in ALLOWED):
            continue
        if (bracket == "{" and before in ",{" and after in ",}"
                and "string" not in declaration_of(text, at)):
            continue
        if UTF8_DECLARATION.search(
                declaration_of(text, members[0][1], ";{}")):
            continue
        found.append((rel, line, body, "UTF-8 bytes reach the text"))
    return found


def main():
    root = os.path.join(sys.argv[1], "src")
    found = []
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")) or "_test" in name \
                    or "fixture" in name:
                continue
            path = os.path.join(folder, name)
            found += findings(path, os.path.relpath(path, root))
    for rel, line, body, why in found:
        print(f'src/{rel}:{line}: "{body[:60]}": {why}')
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
