#!/usr/bin/env python3
"""Applies the identifier renames that clang-tidy's readability-identifier-naming proposes.

    run-clang-tidy -p build/release -quiet -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
        -checks='-*,readability-identifier-naming' -export-fixes build/naming-fixes.yaml \
        "^$PWD/(src|tests|bench|fuzz|tools)/"
    scripts/rename-identifiers.py build/naming-fixes.yaml

Besides applying the replacements clang-tidy found, it renames the same identifiers, as whole
words, in the sources clang-tidy cannot see from this build (the Windows-only platform files) and
in the translation units it could not parse. Names declared under the folders given with
--keep (default: none) are left alone.
"""
import argparse
import pathlib
import re
import subprocess
import sys

import json
import os

import yaml

ROOT = pathlib.Path(__file__).resolve().parent.parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fixes")
    parser.add_argument("--keep", action="append", default=[], help="folder whose declarations keep their names")
    parser.add_argument("--skip", action="append", default=[], help="name to leave as it is (a regular expression)")
    parser.add_argument("--unparsed", action="append", default=[], help="source clang-tidy could not parse")
    arguments = parser.parse_args()

    fixes = yaml.safe_load(pathlib.Path(arguments.fixes).read_text())
    keep = [str(ROOT / folder) + "/" for folder in arguments.keep]
    renames = {}          # old name -> new name
    edits = {}            # file -> {offset: (length, text)}
    for diagnostic in fixes.get("Diagnostics") or []:
        message = diagnostic["DiagnosticMessage"]
        if diagnostic.get("DiagnosticName") != "readability-identifier-naming":
            continue
        if any(message["FilePath"].startswith(folder) for folder in keep):
            continue
        for replacement in message.get("Replacements") or []:
            path = os.path.realpath(replacement["FilePath"])  # one header reached by two spellings
            data = pathlib.Path(path).read_bytes()
            start, length = replacement["Offset"], replacement["Length"]
            old = data[start:start + length].decode()
            new = replacement["ReplacementText"]
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", old) or old == "const":
                continue  # not an identifier (a spelling clang-tidy reaches through a macro or alias)
            if any(re.fullmatch(skip, old) for skip in arguments.skip):
                continue
            # Enumerators lose the constant prefix: kFree -> free, not k_free.
            if re.fullmatch(r"k[A-Z][A-Za-z0-9]*", old) and new.startswith("k_"):
                new = new[2:]
            if renames.setdefault(old, new) != new:
                sys.exit(f"{old} would become both {renames[old]} and {new}")
            edits.setdefault(path, {})[start] = (length, new)

    for path, by_offset in edits.items():
        data = bytearray(pathlib.Path(path).read_bytes())
        for start in sorted(by_offset, reverse=True):
            length, text = by_offset[start]
            data[start:start + length] = text.encode()
        pathlib.Path(path).write_bytes(bytes(data))

    # Sources outside this build's compile commands (the other platform's files) and those clang
    # could not parse keep the old spellings of names declared elsewhere: rename them by whole words.
    # Only distinctive names (UPPER_CASE, a leading underscore, kEnumerator) are renamed so.
    compiled = {entry["file"] for entry in json.loads((ROOT / "build/release/compile_commands.json").read_text())}
    listed = subprocess.run(["git", "ls-files", "--", "src/*.cpp", "src/*.hpp", "tests/*.cpp", "tests/*.hpp",
                             "bench/*.cpp", "fuzz/*.cpp", "tools/*.cpp"], cwd=ROOT, check=True,
                            capture_output=True, text=True).stdout.split()
    distinctive = {old: new for old, new in renames.items()
                   if re.fullmatch(r"_\w+|[A-Z][A-Z0-9_]+|k[A-Z]\w*", old)}
    pattern = re.compile(r"\b(" + "|".join(map(re.escape, sorted(distinctive, key=len, reverse=True))) + r")\b")
    for name in listed:
        path = ROOT / name
        outside = name.endswith(".cpp") and str(path) not in compiled
        if not (outside or name in arguments.unparsed or (name.endswith(".hpp") and str(path) not in edits)):
            continue
        text = path.read_text()
        changed = pattern.sub(lambda match: distinctive[match.group(1)], text)
        if changed != text:
            path.write_text(changed)
            print(f"renamed by words: {name}")
    for old, new in sorted(renames.items()):
        print(f"{old} -> {new}")


if __name__ == "__main__":
    main()
