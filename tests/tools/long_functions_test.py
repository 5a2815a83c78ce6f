"""Tests of tools/long_functions.py, the function length check of lint.sh."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), '..', '..', 'tools',
                    'long_functions.py')
sys.path.insert(0, os.path.dirname(TOOL))
import long_functions  # noqa: E402


def body(lines):
    """A function body of `lines` lines, the braces included."""
    return '{\n' + '  ++x;\n' * (lines - 2) + '}\n'


class FunctionsTest(unittest.TestCase):

    def lengths(self, text):
        return [(name, last - first + 1)
                for name, first, last in long_functions.functions(text)]

    def test_counts_from_the_name_to_the_closing_brace(self):
        text = ('namespace a {\nnamespace {\n'
                'int Plain(int x)\n' + body(5) +
                '}  // namespace\n'
                'Result<void> Owner::Method(\n    int x) const ' + body(3) +
                '}  // namespace a\n')
        self.assertEqual([('Plain', 6), ('Owner::Method', 4)],
                         self.lengths(text))

    def test_ignores_braces_in_literals_comments_and_directives(self):
        cases = [
            'char c = \'{\';',
            'const char* s = "{ \\" {";',
            'auto r = R"x(} " {)x";',
            '// {',
            '/* }\n { */',
            'long n = 1\'000\'000; char d = \'}\';',
        ]
        for line in cases:
            with self.subTest(line=line):
                text = ('#define OPEN {\nvoid F() {\n' + line +
                        '\n}\nvoid G() {}\n')
                self.assertEqual(['F', 'G'],
                                 [n for n, _ in self.lengths(text)])

    def test_reads_members_in_classes_and_braced_initializers(self):
        text = ('class Box final : public Base {\n public:\n'
                '  Box(int a) : a_{a}, b_{0} {\n    f();\n  }\n'
                '  int a() const { return a_; }\n'
                ' private:\n  int a_;\n  int b_;\n};\n'
                'enum class Kind { kOne, kTwo };\n'
                'const int kTable[] = {1, 2};\n'
                'bool operator==(const Box& a, const Box& b) { return 1; }\n')
        self.assertEqual([('Box', 3), ('a', 1), ('operator==', 1)],
                         self.lengths(text))

    def test_counts_lambdas_towards_their_function(self):
        text = 'void Outer() {\n  auto f = [](int y) {\n    return y;\n  };\n}\n'
        self.assertEqual([('Outer', 5)], self.lengths(text))


class CommandTest(unittest.TestCase):

    def run_tool(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'long.cc')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            done = subprocess.run(
                [sys.executable, TOOL, '--max', '120', path],
                capture_output=True, text=True, check=False)
            return done.returncode, done.stdout.replace(path, 'long.cc')

    def test_passes_a_function_at_the_limit(self):
        self.assertEqual((0, ''), self.run_tool('void Fits() ' + body(120)))

    def test_names_a_function_one_line_past_the_limit(self):
        self.assertEqual(
            (1, 'long.cc:2: Tool::tooLong is 121 lines (limit 120)\n'),
            self.run_tool('\nvoid Tool::tooLong() ' + body(121)))


if __name__ == '__main__':
    unittest.main()
