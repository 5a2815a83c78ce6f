"""Tests of packaging/windows/make_msi.py: the MSI it builds from a folder of
small fixture files, read back through libmsi. Needs wixl and Debian's
python3 with python3-gi and gir1.2-libmsi-1.0; run by scripts/package.sh and,
where those are installed, by CTest as packaging/make_msi:

  /usr/bin/python3 -m unittest discover -s tests/packaging -p 'make_msi_test.py'
"""

import os
import shutil
import struct
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "packaging", "windows"))
import make_msi  # noqa: E402
from make_msi import Libmsi  # noqa: E402

EPOCH = 1797442245  # 2026-12-16T17:30:45Z
# (EPOCH + 11644473600 s from 1601 to 1970) in units of 100 ns.
EPOCH_FILETIME = 134419158450000000


def fake_exe(version_ms, version_ls):
    """A file with a VS_FIXEDFILEINFO as a version resource holds it: the
    signature, the structure version, the file version."""
    return (b"MZ" + b"\0" * 62 + b"resource" +
            struct.pack("<IIII", 0xFEEF04BD, 0x00010000, version_ms,
                        version_ls) + b"\0" * 40)


def rows(path, sql):
    """The rows SQL selects, each a tuple of texts (numbers as digits) and
    None for empty fields."""
    db = Libmsi.Database.new(path, Libmsi.DbFlags.READONLY, None)
    query = Libmsi.Query.new(db, sql)
    query.execute(None)
    result = []
    while (record := query.fetch()) is not None:
        result.append(tuple(
            None if record.is_null(i) else record.get_string(i)
            for i in range(1, record.get_field_count() + 1)))
    query.close()
    return result


def summary(path):
    db = Libmsi.Database.new(path, Libmsi.DbFlags.READONLY, None)
    info = Libmsi.SummaryInfo.new(db, 0)
    return {
        "code": info.get_string(Libmsi.Property.UUID),
        "created": info.get_filetime(Libmsi.Property.CREATED_TM),
        "saved": info.get_filetime(Libmsi.Property.LASTSAVED_TM),
        "subject": info.get_string(Libmsi.Property.SUBJECT),
        "template": info.get_string(Libmsi.Property.TEMPLATE),
    }


class MakeMsiTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.files = os.path.join(self.folder, "files")
        os.mkdir(self.files)
        contents = {
            "mxarc.exe": fake_exe((1 << 16) | 2, (3 << 16) | 4),
            "README.md": b"# mxarc\n",
            "LICENSE": b"MIT\n",
            "THIRD-PARTY-NOTICES.txt": b"notices\n",
            "mxarc.ps1": b"# completion\n",
        }
        for name, data in contents.items():
            path = os.path.join(self.files, name)
            with open(path, "wb") as f:
                f.write(data)
            os.utime(path, (EPOCH, EPOCH))
        old = os.environ.get("SOURCE_DATE_EPOCH")
        os.environ["SOURCE_DATE_EPOCH"] = str(EPOCH)
        self.addCleanup(self.restore_epoch, old)

    @staticmethod
    def restore_epoch(old):
        if old is None:
            del os.environ["SOURCE_DATE_EPOCH"]
        else:
            os.environ["SOURCE_DATE_EPOCH"] = old

    def build(self, version="1.2.3", name="mxarc.msi", files=None):
        out = os.path.join(self.folder, name)
        make_msi.build(files or self.files, version, out)
        return out

    def property(self, path, name):
        found = rows(path, "SELECT `Value` FROM `Property` WHERE "
                     f"`Property` = '{name}'")
        return found[0][0] if found else None

    def test_the_same_files_give_the_same_bytes_at_another_time(self):
        first = self.build(name="first.msi")
        time.sleep(1.1)  # wixl writes the clock's second
        second = self.build(name="second.msi")
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_summary_has_the_epoch_and_the_derived_package_code(self):
        path = self.build()
        info = summary(path)
        self.assertEqual(info["created"], EPOCH_FILETIME)
        self.assertEqual(info["saved"], EPOCH_FILETIME)
        self.assertEqual(info["subject"], "mxarc 1.2.3 for Windows x64")
        self.assertEqual(info["template"], "x64;1033")
        self.assertEqual(info["code"],
                         make_msi.package_code(self.files, "1.2.3"))

    def test_codes_per_release_and_per_package(self):
        base = self.build()
        newer = self.build(version="1.2.4", name="newer.msi")
        changed = os.path.join(self.folder, "changed")
        shutil.copytree(self.files, changed)
        with open(os.path.join(changed, "README.md"), "ab") as f:
            f.write(b"one more line\n")
        rebuilt = self.build(name="rebuilt.msi", files=changed)

        # The upgrade code never changes: it ties every release together.
        for path in (base, newer, rebuilt):
            self.assertEqual(self.property(path, "UpgradeCode"),
                             "{A13B2F8C-4FA8-4CF0-8A74-78C28E8DE835}")
        # One product code per version, whatever the files.
        self.assertEqual(self.property(base, "ProductCode"),
                         self.property(rebuilt, "ProductCode"))
        self.assertNotEqual(self.property(base, "ProductCode"),
                            self.property(newer, "ProductCode"))
        # One package code per package.
        codes = {summary(p)["code"] for p in (base, newer, rebuilt)}
        self.assertEqual(len(codes), 3)
        self.assertEqual(self.property(newer, "ProductVersion"), "1.2.4")

    def test_the_folder_is_appended_to_the_system_path(self):
        path = self.build()
        self.assertEqual(
            rows(path, "SELECT `Environment`, `Name`, `Value`, `Component_` "
                 "FROM `Environment`"),
            [("PATH", "=-*PATH", "[~];[INSTALLDIR]", "Program")])
        actions = {action: int(sequence) for action, sequence in rows(
            path, "SELECT `Action`, `Sequence` FROM `InstallExecuteSequence`")}
        self.assertEqual(actions["RemoveEnvironmentStrings"], 3300)
        self.assertEqual(actions["WriteEnvironmentStrings"], 5200)
        # The old entry goes with the old files, the new comes with the new.
        self.assertLess(actions["RemoveEnvironmentStrings"],
                        actions["InstallFiles"])
        self.assertGreater(actions["WriteEnvironmentStrings"],
                           actions["InstallFiles"])

    def test_the_program_is_versioned_and_the_other_files_hashed(self):
        path = self.build()
        versions = dict(rows(path, "SELECT `File`, `Version` FROM `File`"))
        self.assertEqual(versions, {
            "mxarc.exe": "1.2.3.4", "README.md": None, "LICENSE": None,
            "THIRD_PARTY_NOTICES.txt": None, "mxarc.ps1": None})
        hashed = {row[0] for row in rows(path, "SELECT `File_` FROM "
                                         "`MsiFileHash`")}
        self.assertEqual(hashed, {"README.md", "LICENSE",
                                  "THIRD_PARTY_NOTICES.txt", "mxarc.ps1"})


class FileVersionTest(unittest.TestCase):
    def test_file_version_of_a_version_resource(self):
        cases = [
            ("a release", fake_exe((0 << 16) | 2, (0 << 16) | 0), "0.2.0.0"),
            ("every part", fake_exe((1 << 16) | 2, (3 << 16) | 4), "1.2.3.4"),
            ("the largest parts", fake_exe(0xFFFFFFFF, 0xFFFEFFFD),
             "65535.65535.65534.65533"),
            ("no resource", b"MZ" + b"\0" * 100, None),
            ("a signature of another structure version",
             b"MZ" + struct.pack("<IIII", 0xFEEF04BD, 0x00020000, 1, 2), None),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for what, data, expected in cases:
                with self.subTest(what):
                    path = os.path.join(folder, "program.exe")
                    with open(path, "wb") as f:
                        f.write(data)
                    self.assertEqual(make_msi.file_version(path), expected)


if __name__ == "__main__":
    unittest.main()
