"""Tests of packaging/third_party.py: reading a link map, the notices check
and the SBOM. Run by CTest as packaging/third_party_script:

  python3 -m unittest discover -s tests/packaging -p 'third_party_test.py'
"""

import contextlib
import hashlib
import io
import json
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "packaging"))
import third_party  # noqa: E402

# The parts of a GNU ld map that matter, as ld writes them: archive members
# taken (a long name puts the reason on the next line), then the loaded files.
MAP = """\
Archive member included to satisfy reference by file (symbol)

/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(functexcept.o)
                              src/xml/libmxarc_xml.a(reader.cc.o) (_ZSt20__throw_length_errorPKc)
/usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a(_popcountsi2.o) src/text/libmxarc_text.a(width.cc.o) (__popcountdi2)
src/text/libmxarc_text.a(width.cc.o)
                              src/CMakeFiles/mxarc.dir/main.cc.o (mxarc::width)
{extra}
Discarded input sections

 .text          0x0000000000000000        0x0 /usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(functexcept.o)

Linker script and memory map

LOAD /usr/lib/x86_64-linux-gnu/Scrt1.o
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o
LOAD src/CMakeFiles/mxarc.dir/main.cc.o
LOAD {build}/src/CMakeFiles/mxarc.dir/base/build_settings.cc.o
LOAD src/text/libmxarc_text.a
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a
LOAD /usr/lib/x86_64-linux-gnu/libc_nonshared.a
LOAD /lib/x86_64-linux-gnu/libc.so.6
"""


class TempFolder(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name


class LinkMapTest(TempFolder):
    def write_map(self, extra="", build="/build"):
        path = os.path.join(self.folder, "mxarc.map")
        with open(path, "w", encoding="utf-8") as f:
            f.write(MAP.replace("{extra}", extra).replace("{build}", build))
        return path

    def run_check(self, artifact, path, build_dir="/build"):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = third_party.check(artifact, path, build_dir)
        return status, out.getvalue(), err.getvalue()

    def test_pieces_are_members_taken_and_objects_loaded(self):
        with open(self.write_map(), encoding="utf-8") as f:
            pieces = third_party.linked_pieces(f.read())
        self.assertEqual(pieces, {
            "/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a",
            "/usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a",
            "src/text/libmxarc_text.a",
            "/usr/lib/x86_64-linux-gnu/Scrt1.o",
            "/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o",
            "src/CMakeFiles/mxarc.dir/main.cc.o",
            "/build/src/CMakeFiles/mxarc.dir/base/build_settings.cc.o",
        })  # not libc_nonshared.a (nothing taken), not libc.so.6 (shared)

    def test_every_listed_piece_passes(self):
        status, out, err = self.run_check("deb", self.write_map())
        self.assertEqual(status, 0, err)
        self.assertIn("libstdc++.a", out)
        self.assertNotIn("libmxarc_text.a", out)  # our own

    def test_a_piece_without_notice_fails(self):
        cases = [
            ("archive member", "/usr/lib/gcc/x86_64-linux-gnu/12/"
             "libssp_nonshared.a(libssp-nonshared.o)", "libssp_nonshared.a"),
            ("loaded object", "", "crtfastmath.o"),
            ("piece of the other artifact", "/usr/x86_64-w64-mingw32/lib/"
             "libwinpthread.a(thread.o)", "libwinpthread.a"),
        ]
        for what, member, name in cases:
            with self.subTest(what):
                path = self.write_map(member)
                if not member:
                    with open(path, "a", encoding="utf-8") as f:
                        f.write("LOAD /usr/lib/gcc/x86_64-linux-gnu/12/"
                                "crtfastmath.o\n")
                status, _, err = self.run_check("deb", path)
                self.assertEqual(status, 1)
                self.assertIn(name, err)

    def test_a_map_without_toolchain_pieces_fails(self):
        path = self.write_map()
        with open(path, "w", encoding="utf-8") as f:
            f.write("LOAD src/CMakeFiles/mxarc.dir/main.cc.o\n")
        status, _, err = self.run_check("deb", path)
        self.assertEqual(status, 1)
        self.assertIn("no static piece", err)

    def test_objects_of_a_build_folder_elsewhere_are_ours(self):
        path = self.write_map(build="/elsewhere/build")
        status, _, err = self.run_check("deb", path, "/somewhere/else")
        self.assertEqual(status, 1)
        self.assertIn("build_settings.cc.o", err)
        status, _, err = self.run_check("deb", path, "/elsewhere/build")
        self.assertEqual(status, 0, err)


class ListTest(unittest.TestCase):
    def test_every_component_is_complete(self):
        data = third_party.load()
        for c in data["components"]:
            with self.subTest(c.get("id")):
                for key in ("id", "name", "version", "license", "supplier",
                            "homepage", "copyright", "notice", "what"):
                    self.assertTrue(c.get(key), key)
                self.assertTrue(os.path.getsize(
                    os.path.join(ROOT, "packaging", c["notice"])) > 0)
                self.assertLessEqual(set(c["artifacts"]), {"deb", "zip"})


class SbomTest(TempFolder):
    def make(self, artifact, epoch):
        folder = self.folder
        package = os.path.join(folder, "mxarc-1.2.3.zip")
        with open(package, "wb") as f:
            f.write(b"package bytes")
        out = os.path.join(folder, "sbom.json")
        old = os.environ.get("SOURCE_DATE_EPOCH")
        os.environ["SOURCE_DATE_EPOCH"] = str(epoch)
        try:
            third_party.sbom(artifact, "1.2.3", package, out)
        finally:
            if old is None:
                del os.environ["SOURCE_DATE_EPOCH"]
            else:
                os.environ["SOURCE_DATE_EPOCH"] = old
        with open(out, "rb") as f:
            return f.read()

    def test_the_document_describes_the_package_and_its_components(self):
        for artifact in ("deb", "zip"):
            with self.subTest(artifact):
                doc = json.loads(self.make(artifact, 1797442245))
                self.assertEqual(doc["spdxVersion"], "SPDX-2.3")
                self.assertEqual(doc["creationInfo"]["created"],
                                 "2026-12-16T17:30:45Z")
                root = doc["packages"][0]
                self.assertEqual((root["name"], root["versionInfo"]),
                                 ("mxarc", "1.2.3"))
                self.assertEqual(root["checksums"][0]["checksumValue"],
                                 hashlib.sha256(b"package bytes").hexdigest())
                names = {p["name"]: p for p in doc["packages"][1:]}
                expected = {c["name"]: c for c in third_party.load()
                            ["components"] if artifact in c["artifacts"]}
                self.assertEqual(set(names), set(expected))
                for name, c in expected.items():
                    self.assertEqual(names[name]["versionInfo"], c["version"])
                    self.assertEqual(names[name]["licenseDeclared"],
                                     c["license"])
                ids = {p["SPDXID"] for p in doc["packages"]}
                for r in doc["relationships"]:
                    self.assertIn(r["relatedSpdxElement"], ids)
                kinds = sorted(r["relationshipType"]
                               for r in doc["relationships"][1:])
                self.assertIn("STATIC_LINK", kinds)
                self.assertIn("CONTAINS", kinds)  # the Unicode tables

    def test_the_msi_has_the_components_of_the_zip(self):
        zip_doc = json.loads(self.make("zip", 1797442245))
        msi_doc = json.loads(self.make("msi", 1797442245))
        self.assertEqual(msi_doc["packages"][1:], zip_doc["packages"][1:])
        self.assertEqual(msi_doc["relationships"], zip_doc["relationships"])
        self.assertEqual(msi_doc["packages"][0]["versionInfo"], "1.2.3")

    def test_the_same_package_gives_the_same_bytes(self):
        self.assertEqual(self.make("zip", 1797442245),
                         self.make("zip", 1797442245))


if __name__ == "__main__":
    unittest.main()
