#!/usr/bin/env python3
"""clang-tidy over the product folders, with the checks of the root .clang-tidy.

Usage: tidy.py BUILD   (BUILD: a configured build folder without precompiled headers, whose
compile_commands.json names every source; ./zelvo.sh lint makes build-tidy)

Each source of core, store, server, report, update and app is checked on all cores at once; every
finding is an error. A source found clean is remembered by the hash of its preprocessed text,
the configuration and the clang-tidy version (in ~/.cache/zelvo-tidy), so that a later run
checks only what changed: the parse of Qt's headers is most of the work.
"""

import concurrent.futures
import hashlib
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

TIDY = "clang-tidy-14"
FOLDERS = ("core", "store", "server", "report", "update", "app")


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(__file__).resolve().parent.parent
    product = re.compile(r"^(%s)/" % "|".join(FOLDERS))
    entries = []
    for entry in json.loads((build / "compile_commands.json").read_text()):
        source = pathlib.Path(entry["file"]).resolve()
        try:
            relative = source.relative_to(root).as_posix()
        except ValueError:
            continue  # generated sources (moc) lie in the build folder
        if product.match(relative):
            entries.append((relative, entry))
    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=True).stdout
    salt = hashlib.sha256(((root / ".clang-tidy").read_text() + version).encode()).hexdigest()
    cache = pathlib.Path(os.environ.get("XDG_CACHE_HOME", pathlib.Path.home() / ".cache")) / "zelvo-tidy"
    cache.mkdir(parents=True, exist_ok=True)

    def check(item):
        relative, entry = item
        # The preprocessed source, comments kept for the NOLINTs, stands for everything that
        # reaches clang-tidy from it.
        command = shlex.split(entry["command"])
        output = command.index("-o")
        del command[output : output + 2]
        command = [a for a in command if a != "-c"] + ["-E", "-P", "-C"]
        text = subprocess.run(command, cwd=entry["directory"], capture_output=True, check=False).stdout
        stamp = cache / hashlib.sha256(salt.encode() + relative.encode() + text).hexdigest()
        if text and stamp.exists():
            return relative, True, ""
        run = subprocess.run([TIDY, "-p", str(build), "--quiet", str(root / relative)],
                             capture_output=True, text=True, check=False)
        clean = run.returncode == 0
        if clean and text:
            stamp.touch()
        findings = "\n".join(line for line in run.stdout.splitlines() if line.strip())
        return relative, clean, findings

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for relative, clean, findings in pool.map(check, entries):
            if not clean:
                failed.append(relative)
                print(findings, flush=True)
    if failed:
        print("clang-tidy: findings in %d of %d sources:" % (len(failed), len(entries)), file=sys.stderr)
        for relative in failed:
            print("  " + relative, file=sys.stderr)
        return 1
    print("clang-tidy: %d sources without a finding" % len(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
