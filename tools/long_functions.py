#!/usr/bin/env python3
"""Reports every function in the given C++ files longer than a limit.

    tools/long_functions.py [--max LINES] FILE...

Prints "file:line: name is N lines (limit M)" for each one, from the line
of its name to its closing brace, and exits with 1 if there was any.

This is brace counting, not a parser: comments, string and character
literals and preprocessor lines are blanked first, then a '{' opens a
function body when the text before it (back to the last ';', '{' or '}')
holds a ')' and sits directly in a namespace, class, struct or union. A
braced member initializer ("x_{0}, y_{1} {") is recognised by the ',' or
'{' that follows its '}'. Lambdas and local classes count towards the
function they are written in.
"""

import argparse
import re
import sys

CONTAINER = re.compile(
    r'^(?:.*\b(?:class|struct|union)\b[^()]*|\s*(?:inline\s+)?namespace\b.*'
    r'|\s*extern\s+"C"\s*)$',
    re.S)
NAME = re.compile(r'((?:[A-Za-z_]\w*\s*::\s*)*'
                  r'(?:operator\s*\(\)|operator\s*[^\s(]+|~?[A-Za-z_]\w*))'
                  r'\s*\(')


def blank(text):
    """Returns text with comments, literals and preprocessor lines turned
    into spaces, every line feed kept, and a string literal's quotes kept
    so that extern "C" stays recognisable."""
    out = []
    i = 0
    n = len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == '#':
            # A directive runs to the end of the line, or further after a
            # backslash.
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    out.append(' \n')
                    i += 2
                    continue
                out.append(' ')
                i += 1
            continue
        if c == '\n':
            out.append('\n')
            line_start = True
            i += 1
            continue
        if c in ' \t':
            out.append(c)
            i += 1
            continue
        line_start = False
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                out.append(' ')
                i += 1
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or
                                   text[i - 1] == '_')):
            close = ')' + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('"' + re.sub(r'[^\n]', ' ', text[i + 1:end - 1]) + '"')
            i = end
            continue
        if c == "'" and inNumber(text, i):
            # A digit separator: 1'000'000.
            out.append(' ')
            i += 1
            continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def inNumber(text, i):
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_.'"):
        j -= 1
    return j < i and text[j].isdigit()


def matching(text, open_at):
    """Where the '}' that closes the '{' at open_at lies, or len(text)."""
    depth = 0
    for j in range(open_at, len(text)):
        if text[j] == '{':
            depth += 1
        elif text[j] == '}':
            depth -= 1
            if depth == 0:
                return j
    return len(text)


def functions(text):
    """Yields (name, first line, last line) of every function body."""
    code = blank(text)
    line_of = lambda at: code.count('\n', 0, at) + 1
    # Where the text before the next brace began.
    header_start = 0
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == ';':
            header_start = i + 1
        elif c == '}':
            # Only a container's brace reaches here: every other block is
            # stepped over whole.
            header_start = i + 1
        elif c == '{':
            header = code[header_start:i]
            close = matching(code, i)
            if CONTAINER.match(header):
                header_start = i + 1
            else:
                after = code[close + 1:close + 200].lstrip()
                if after[:1] in (',', '{') and ')' in header:
                    # A braced member initializer; the body is yet to come.
                    i = close + 1
                    continue
                if ')' in header:
                    name = NAME.search(header)
                    at = header_start + (name.start(1) if name else
                                         len(header) - len(header.lstrip()))
                    label = (re.sub(r'\s+', '', name.group(1))
                             if name else '<lambda>')
                    yield label, line_of(at), line_of(close)
                i = close + 1
                header_start = i
                continue
        i += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--max', type=int, default=120)
    parser.add_argument('files', nargs='+')
    args = parser.parse_args()
    found = 0
    for path in args.files:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for name, first, last in functions(text):
            length = last - first + 1
            if length > args.max:
                print(f'{path}:{first}: {name} is {length} lines '
                      f'(limit {args.max})')
                found += 1
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
