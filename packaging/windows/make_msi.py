"""Builds the Windows Installer package of mxarc from the files of the zip.

Usage:
  make_msi.py FOLDER VERSION OUT

FOLDER holds mxarc.exe, README.md, LICENSE, THIRD-PARTY-NOTICES.txt and
mxarc.ps1, with their times set (the cabinet inside the package keeps them).
wixl builds OUT from mxarc.wxs beside this script; then this script adds
what wixl cannot write, through msitools' own library:

- the Environment table: the install folder at the end of the system PATH,
  taken out again when the program is removed;
- the file version of mxarc.exe (from its version resource), so that
  Windows Installer compares it by version rather than by date and hash;
- fixed summary information: wixl writes a random package code and the time
  of the build, this script the package code derived from the version and the
  files, and SOURCE_DATE_EPOCH as the creation and save times.

The same files and version therefore give the same bytes. The product code
is derived from the upgrade code (in mxarc.wxs) and the version, so each
release has its own and the same release always the same.

The library is reached through GObject introspection: run it with Debian's
python3, which has python3-gi and gir1.2-libmsi-1.0.
"""

import hashlib
import os
import struct
import subprocess
import sys
import uuid
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(HERE, "mxarc.wxs")
FILES = ("mxarc.exe", "README.md", "LICENSE", "THIRD-PARTY-NOTICES.txt",
         "mxarc.ps1")

# The install folder appended to the system PATH ("[~]" is the value found
# there): "=" sets it at install, "-" removes what was added when the
# component goes, "*" makes it the machine's variable, not the user's.
ENVIRONMENT = ("PATH", "=-*PATH", "[~];[INSTALLDIR]", "Program")
# The standard actions that apply the table, at their usual places.
ENVIRONMENT_ACTIONS = (("RemoveEnvironmentStrings", 3300),
                       ("WriteEnvironmentStrings", 5200))

# VS_FIXEDFILEINFO starts with this signature and the structure version.
FIXED_FILE_INFO = struct.pack("<II", 0xFEEF04BD, 0x00010000)

# Windows FILETIME counts 100 ns from 1601-01-01.
FILETIME_1970 = 11644473600 * 10_000_000


def upgrade_code():
    namespace = "{http://schemas.microsoft.com/wix/2006/wi}"
    product = ElementTree.parse(WXS).getroot().find(namespace + "Product")
    return uuid.UUID(product.get("UpgradeCode"))


def guid(text):
    """A GUID derived from TEXT and the upgrade code, in the MSI's form."""
    return "{%s}" % str(uuid.uuid5(upgrade_code(), text)).upper()


def product_code(version):
    return guid(f"product {version}")


def package_code(folder, version):
    lines = [f"package {version}"]
    for name in FILES:
        with open(os.path.join(folder, name), "rb") as f:
            lines.append(f"{name} {hashlib.sha256(f.read()).hexdigest()}")
    return guid("\n".join(lines))


def file_version(path):
    """The FILEVERSION of a program's version resource ("0.2.0.0"), or None
    for a file without one."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(FIXED_FILE_INFO)
    if at < 0:
        return None
    high, low = struct.unpack_from("<II", data, at + len(FIXED_FILE_INFO))
    return f"{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}"


def run_query(db, sql, *values):
    query = Libmsi.Query.new(db, sql)
    record = None
    if values:
        record = Libmsi.Record.new(len(values))
        for i, value in enumerate(values, start=1):
            if isinstance(value, int):
                record.set_int(i, value)
            else:
                record.set_string(i, value)
    query.execute(record)
    query.close()


def finish(path, folder, code, epoch):
    db = Libmsi.Database.new(path, Libmsi.DbFlags.TRANSACT, None)
    # A versioned file has a version and no hash.
    version = file_version(os.path.join(folder, "mxarc.exe"))
    if version:
        run_query(db, "UPDATE `File` SET `Version` = ? WHERE `File` = ?",
                  version, "mxarc.exe")
        run_query(db, "DELETE FROM `MsiFileHash` WHERE `File_` = ?",
                  "mxarc.exe")
    run_query(db, "CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, "
              "`Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) "
              "LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY "
              "`Environment`)")
    run_query(db, "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, "
              "`Component_`) VALUES (?, ?, ?, ?)", *ENVIRONMENT)
    for action, sequence in ENVIRONMENT_ACTIONS:
        run_query(db, "INSERT INTO `InstallExecuteSequence` (`Action`, "
                  "`Sequence`) VALUES (?, ?)", action, sequence)

    info = Libmsi.SummaryInfo.new(db, 3)
    filetime = FILETIME_1970 + epoch * 10_000_000
    info.set_string(Libmsi.Property.UUID, code)
    info.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    info.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    info.persist()
    db.commit()


def build(folder, version, out):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    out = os.path.abspath(out)
    if os.path.exists(out):
        os.remove(out)
    # wixl finds the files relative to its working folder.
    subprocess.run(
        ["wixl", "--arch", "x64", "--output", out,
         "--define", f"Version={version}",
         "--define", f"ProductCode={product_code(version)}",
         "--define", "SourceDir=.", WXS],
        cwd=folder, check=True)
    finish(out, folder, package_code(folder, version), epoch)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        print("make_msi: SOURCE_DATE_EPOCH must be set", file=sys.stderr)
        return 2
    build(argv[1], argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
