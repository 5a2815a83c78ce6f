#!/usr/bin/env python3
"""The third-party components of the release packages, from third_party.json.

Usage:
  third_party.py check ARTIFACT LINK_MAP [BUILD_DIR]
      Lists the static archives and objects that the GNU ld link map
      LINK_MAP shows linked into the program, and fails when one is not the
      piece of a component listed for ARTIFACT ("deb" or "zip"), whose
      notice the package then lacks. Objects and archives of our own build
      (relative paths, or under BUILD_DIR) are mxarc's. Where dpkg knows
      the Debian package a component is built from, its version must be the
      one listed.
  third_party.py sbom ARTIFACT VERSION FILE OUT
      Writes OUT, an SPDX 2.3 JSON document describing FILE, the package of
      mxarc VERSION for ARTIFACT ("deb", "zip" or "msi"), and the components
      in it. Its time is SOURCE_DATE_EPOCH, so the document is the same for
      the same package.
"""

import datetime
import hashlib
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LIST = os.path.join(HERE, "third_party.json")


def load():
    with open(LIST, encoding="utf-8") as f:
        return json.load(f)


# The MSI holds the zip's files: the same program, the same components.
SAME_PROGRAM = {"msi": "zip"}


def program_of(artifact):
    """The artifact of the list whose program ARTIFACT carries."""
    return SAME_PROGRAM.get(artifact, artifact)


def components_of(data, artifact):
    """The components listed for ARTIFACT, in the list's order."""
    artifact = program_of(artifact)
    return [c for c in data["components"] if artifact in c["artifacts"]]


# One input named in a link map: an archive member "lib.a(member.o)" or a
# loaded object or archive ("LOAD path").
MEMBER = re.compile(r"^(\S+\.a)\((.+)\)(\s|$)")
LOAD = re.compile(r"^LOAD (\S+)$")


def linked_pieces(map_text):
    """The static archives of which the link took at least one member, and
    the objects it loaded directly; shared libraries are not in the program.
    Returns the paths as the map names them. Members taken from archives
    are listed from the first column, each as "archive(member)"."""
    pieces = set()
    for line in map_text.splitlines():
        m = MEMBER.match(line)
        if m:
            pieces.add(m.group(1))
            continue
        m = LOAD.match(line)
        if m and m.group(1).endswith((".o", ".obj")):
            pieces.add(m.group(1))
    return pieces


def is_ours(path, build_dir):
    if not os.path.isabs(path):
        return True
    if build_dir:
        real = os.path.realpath(path)
        return real.startswith(os.path.realpath(build_dir) + os.sep)
    return False


def debian_version(package):
    """The installed version of a Debian package, or None without dpkg."""
    try:
        out = subprocess.run(
            ["dpkg-query", "-W", "-f=${Version}", package],
            capture_output=True, text=True, check=False)
    except OSError:
        return None
    if out.returncode != 0 or not out.stdout:
        return None
    return out.stdout


def upstream_version(debian):
    """1:12.2.0-14+deb12u1 -> 12.2.0"""
    version = debian.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


def check(artifact, map_path, build_dir=None):
    data = load()
    listed = components_of(data, artifact)
    if not listed:
        print(f"third_party: no components listed for {artifact}")
        return 1
    owner = {}
    for c in listed:
        for piece in c["artifacts"][artifact].get("pieces", []):
            owner[piece] = c
    with open(map_path, encoding="utf-8", errors="replace") as f:
        pieces = linked_pieces(f.read())

    failures = []
    theirs = sorted(p for p in pieces if not is_ours(p, build_dir))
    if not theirs:
        failures.append(f"{map_path} shows no static piece of the toolchain; "
                        "is it a GNU ld link map?")
    print(f"Static pieces linked into the {artifact} program:")
    for path in theirs:
        name = os.path.basename(path)
        c = owner.get(name)
        print(f"  {name:24} {c['name'] if c else '(no notice)'}  [{path}]")
        if not c:
            failures.append(f"{name} ({path}) is linked in, but no component "
                            f"listed for {artifact} in {LIST} has it, so "
                            "THIRD-PARTY-NOTICES.txt has no notice for it")

    for c in listed:
        notice = os.path.join(HERE, c["notice"])
        if not os.path.isfile(notice) or os.path.getsize(notice) == 0:
            failures.append(f"{c['name']}: its notice {notice} is missing")
        package = c["artifacts"][artifact].get("debian")
        installed = debian_version(package) if package else None
        if installed and upstream_version(installed) != c["version"]:
            failures.append(
                f"{c['name']}: listed as {c['version']}, but the toolchain "
                f"has {package} {installed}; update {LIST} and the notice")

    for failure in failures:
        print(f"third_party: {failure}", file=sys.stderr)
    return 1 if failures else 0


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


def sbom(artifact, version, file_path, out_path):
    data = load()
    with open(file_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    file_name = os.path.basename(file_path)
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    created = datetime.datetime.fromtimestamp(
        epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")

    mxarc = data["mxarc"]
    root = {
        "SPDXID": "SPDXRef-Package-mxarc",
        "name": "mxarc",
        "versionInfo": version,
        "packageFileName": file_name,
        "supplier": mxarc["supplier"],
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": False,
        "checksums": [{"algorithm": "SHA256", "checksumValue": digest}],
        "licenseConcluded": mxarc["license"],
        "licenseDeclared": mxarc["license"],
        "copyrightText": mxarc["copyright"],
        "primaryPackagePurpose": "APPLICATION",
    }
    packages = [root]
    relationships = [{
        "spdxElementId": "SPDXRef-DOCUMENT",
        "relationshipType": "DESCRIBES",
        "relatedSpdxElement": root["SPDXID"],
    }]
    for c in components_of(data, artifact):
        entry = c["artifacts"][program_of(artifact)]
        package = {
            "SPDXID": spdx_id("Package-" + c["id"]),
            "name": c["name"],
            "versionInfo": c["version"],
            "supplier": c["supplier"],
            "downloadLocation": "NOASSERTION",
            "homepage": c["homepage"],
            "filesAnalyzed": False,
            "licenseConcluded": c["license"],
            "licenseDeclared": c["license"],
            "copyrightText": c["copyright"],
            "comment": " ".join(c["what"]),
            "primaryPackagePurpose": "LIBRARY" if entry.get("pieces")
                                     else "OTHER",
        }
        if entry.get("debian"):
            installed = debian_version(entry["debian"])
            package["sourceInfo"] = (
                f"taken from the Debian package {entry['debian']}"
                + (f" {installed}" if installed else ""))
        packages.append(package)
        relationships.append({
            "spdxElementId": root["SPDXID"],
            "relationshipType": "STATIC_LINK" if entry.get("pieces")
                                else "CONTAINS",
            "relatedSpdxElement": package["SPDXID"],
        })

    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": file_name,
        "documentNamespace":
            f"https://spdx.org/spdxdocs/mxarc/{file_name}-{digest}",
        "creationInfo": {
            "created": created,
            "creators": ["Organization: the mxarc authors",
                         "Tool: mxarc-packaging-third_party.py"],
        },
        "documentDescribes": [root["SPDXID"]],
        "packages": packages,
        "relationships": relationships,
    }
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(document, f, indent=2, ensure_ascii=False)
        f.write("\n")
    return 0


def main(argv):
    if len(argv) in (4, 5) and argv[1] == "check":
        return check(argv[2], argv[3], argv[4] if len(argv) == 5 else None)
    if len(argv) == 6 and argv[1] == "sbom":
        return sbom(argv[2], argv[3], argv[4], argv[5])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
