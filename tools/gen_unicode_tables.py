#!/usr/bin/env python3
"""Writes src/text/unicode_tables.inc from the Unicode 13.0 data files.

Usage: gen_unicode_tables.py [DATA_DIR [OUTPUT]]

DATA_DIR defaults to tools/unicode next to this script, OUTPUT to
src/text/unicode_tables.inc of the source tree. The output depends only on
the data files, so a rerun over the committed files reproduces the committed
table byte for byte.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATA_DIR = os.path.join(HERE, "unicode")
DEFAULT_OUTPUT = os.path.join(HERE, "..", "src", "text", "unicode_tables.inc")

EAST_ASIAN_WIDTH_FILE = "east-asian-width-13.0.0.txt"
GENERAL_CATEGORY_FILE = "general-category-13.0.0.txt"
UPPERCASE_FILE = "simple-uppercase-13.0.0.txt"
LOWERCASE_FILE = "simple-lowercase-13.0.0.txt"

# Code points that never take a column although the data files would give
# them one. Kept apart so each list can be checked against its known size.
NON_PRINTING = [
    (0x0000, 0x001F), (0x007F, 0x009F), (0x00AD, 0x00AD), (0x070F, 0x070F),
    (0x180B, 0x180E), (0x200B, 0x200F), (0x2028, 0x202E), (0x206A, 0x206F),
    (0xD800, 0xDFFF), (0xFEFF, 0xFEFF), (0xFFF9, 0xFFFB), (0xFFFE, 0xFFFF),
]
COMBINING = [
    (0x0300, 0x036F), (0x0483, 0x0489), (0x07EB, 0x07F3), (0x0C00, 0x0C00),
    (0x0C04, 0x0C04), (0x0D00, 0x0D01), (0x135D, 0x135F), (0x1A7F, 0x1A7F),
    (0x1AB0, 0x1AC0), (0x1B6B, 0x1B73), (0x1DC0, 0x1DF9), (0x1DFB, 0x1DFF),
    (0x20D0, 0x20F0), (0x2CEF, 0x2CF1), (0x2DE0, 0x2DFF), (0x3099, 0x309A),
    (0xA66F, 0xA672), (0xA674, 0xA67D), (0xA69E, 0xA69F), (0xA6F0, 0xA6F1),
    (0xA8E0, 0xA8F1), (0xFE20, 0xFE2F), (0x101FD, 0x101FD),
    (0x10376, 0x1037A), (0x10EAB, 0x10EAC), (0x10F46, 0x10F50),
    (0x11300, 0x11301), (0x1133B, 0x1133C), (0x11366, 0x1136C),
    (0x11370, 0x11374), (0x16AF0, 0x16AF4), (0x1D165, 0x1D169),
    (0x1D16D, 0x1D172), (0x1D17B, 0x1D182), (0x1D185, 0x1D18B),
    (0x1D1AA, 0x1D1AD), (0x1D242, 0x1D244), (0x1E000, 0x1E006),
    (0x1E008, 0x1E018), (0x1E01B, 0x1E021), (0x1E023, 0x1E024),
    (0x1E026, 0x1E02A), (0x1E8D0, 0x1E8D6),
]
ZERO_WIDTH_BRACKETS = [(0x27E6, 0x27ED), (0x2985, 0x2986)]

PRINTABLE_CATEGORY_CLASSES = ("L", "M", "N", "P", "S")


def fail(message):
    sys.stderr.write("gen_unicode_tables: %s\n" % message)
    sys.exit(1)


def read_ranges(path):
    """Yields (first, last, value) for each data line of a range file."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                span, value = line.split(";")
                first, _, last = span.partition("..")
                first_cp = int(first, 16)
                last_cp = int(last, 16) if last else first_cp
            except ValueError:
                fail("%s:%d: cannot read %r" % (path, number, line))
            if first_cp > last_cp or last_cp > 0x10FFFF:
                fail("%s:%d: bad range %r" % (path, number, line))
            yield first_cp, last_cp, value.strip()


def merge(ranges):
    """Sorts ranges and joins overlapping or adjacent ones."""
    merged = []
    for first, last in sorted(ranges):
        if merged and first <= merged[-1][1] + 1:
            merged[-1] = (merged[-1][0], max(merged[-1][1], last))
        else:
            merged.append((first, last))
    return merged


def check_count(name, ranges, expected):
    if len(ranges) != expected:
        fail("%s: %d ranges, expected %d" % (name, len(ranges), expected))


def read_mappings(data_dir, name):
    """Reads a "code;mapped" file into (code, mapped) pairs sorted by code."""
    mappings = []
    with open(os.path.join(data_dir, name), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                code, mapped = (int(part, 16) for part in line.split(";"))
            except ValueError:
                fail("%s:%d: cannot read %r" % (name, number, line))
            if code > 0x10FFFF or mapped > 0x10FFFF:
                fail("%s:%d: bad code point %r" % (name, number, line))
            mappings.append((code, mapped))
    mappings.sort()
    for (a, _), (b, _) in zip(mappings, mappings[1:]):
        if a == b:
            fail("%s: two mappings for %04X" % (name, a))
    return mappings


def format_mappings(name, comment, mappings):
    lines = ["// %s" % comment]
    lines.append("inline constexpr CaseMapping %s[] = {" % name)
    for code, mapped in mappings:
        lines.append("    {0x%04X, 0x%04X}," % (code, mapped))
    lines.append("};")
    return lines


def format_ranges(name, comment, ranges):
    lines = ["// %s" % line for line in comment]
    lines.append("inline constexpr CodePointRange %s[] = {" % name)
    for first, last in ranges:
        lines.append("    {0x%04X, 0x%04X}," % (first, last))
    lines.append("};")
    return lines


def main(argv):
    data_dir = argv[1] if len(argv) > 1 else DEFAULT_DATA_DIR
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT

    check_count("non-printing", NON_PRINTING, 12)
    check_count("combining", COMBINING, 43)
    check_count("brackets", ZERO_WIDTH_BRACKETS, 2)
    zero_width = merge(NON_PRINTING + COMBINING + ZERO_WIDTH_BRACKETS)

    ambiguous, wide = [], []
    for first, last, value in read_ranges(
            os.path.join(data_dir, EAST_ASIAN_WIDTH_FILE)):
        if value == "A":
            ambiguous.append((first, last))
        elif value in ("W", "F"):
            wide.append((first, last))
        elif value not in ("H", "Na", "N"):
            fail("unknown East Asian Width value %r" % value)
    ambiguous = merge(ambiguous)
    wide = merge(wide)
    check_count("East Asian Width A", ambiguous, 179)
    check_count("East Asian Width W and F", wide, 116)

    printable = []
    for first, last, value in read_ranges(
            os.path.join(data_dir, GENERAL_CATEGORY_FILE)):
        if len(value) != 2:
            fail("unknown general category %r" % value)
        if value[0] in PRINTABLE_CATEGORY_CLASSES:
            printable.append((first, last))
    printable = merge(printable)

    upper = read_mappings(data_dir, UPPERCASE_FILE)
    lower = read_mappings(data_dir, LOWERCASE_FILE)

    out = [
        "// generated by tools/gen_unicode_tables.py; do not edit.",
        "// Source: the Unicode 13.0.0 data in tools/unicode/. Ranges are",
        "// inclusive, sorted and never adjacent, for binary search.",
        "",
    ]
    out += format_ranges(
        "kZeroWidthRanges",
        ["Code points that take no column: non-printing code points, a",
         "fixed set of combining marks and ten bracket characters."],
        zero_width)
    out.append("")
    out += format_ranges(
        "kAmbiguousWidthRanges",
        ["East Asian Width A (ambiguous): two columns in East Asian mode."],
        ambiguous)
    out.append("")
    out += format_ranges(
        "kWideRanges",
        ["East Asian Width W (wide) and F (fullwidth): two columns."],
        wide)
    out.append("")
    out += format_ranges(
        "kPrintableRanges",
        ["General categories L, M, N, P and S."],
        printable)
    out.append("")
    out += format_mappings(
        "kUpperCaseMappings",
        "Simple upper-case mappings, sorted by the lower code point.",
        upper)
    out.append("")
    out += format_mappings(
        "kLowerCaseMappings",
        "Simple lower-case mappings, sorted by the upper code point.",
        lower)

    text = "\n".join(out) + "\n"
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
