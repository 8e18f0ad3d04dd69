#!/usr/bin/env python3
"""Compiles the listed sources with the given clang, syntax only, using the
flags of their entries in compile_commands.json; fails naming each source
that does not compile, with clang's first errors.

    check_clang_syntax.py CLANG COMPILE_COMMANDS SOURCE_LIST
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

# Output and dependency-file flags of the ordinary build, with the argument
# each takes; warnings do not fail the fuzz build, so they are silenced.
DROPPED_WITH_ARGUMENT = {"-o", "-MF", "-MT", "-MQ"}
DROPPED = {"-c", "-MD", "-MMD", "-Werror"}


def clang_arguments(entry, clang):
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    # Past the launcher (ccache) and the compiler.
    while words and not words[0].startswith("-"):
        words = words[1:]
    kept = [clang, "-fsyntax-only", "-w"]
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in DROPPED_WITH_ARGUMENT:
            skip = True
        elif word not in DROPPED and word != entry["file"]:
            kept.append(word)
    kept.append(entry["file"])
    return kept


def check(entry, clang):
    result = subprocess.run(clang_arguments(entry, clang), cwd=entry["directory"], capture_output=True, text=True)
    if result.returncode == 0:
        return None
    errors = [line for line in result.stderr.splitlines() if "error:" in line][:5]
    return f"{entry['file']}:\n  " + "\n  ".join(errors or [result.stderr.strip()])


def main():
    clang, commands_path, list_path = sys.argv[1:]
    # A source built into several targets has an entry for each.
    entries = {}
    with open(commands_path) as f:
        for entry in json.load(f):
            entries.setdefault(os.path.normpath(entry["file"]), []).append(entry)
    with open(list_path) as f:
        sources = [os.path.normpath(line.strip()) for line in f if line.strip()]
    missing = [s for s in sources if s not in entries]
    if missing:
        print("no compile command for:\n  " + "\n  ".join(missing))
        return 1
    jobs = min(8, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        checks = [entry for s in sources for entry in entries[s]]
        failures = [f for f in pool.map(lambda e: check(e, clang), checks) if f]
    for failure in failures:
        print(failure)
    print(f"{len(checks) - len(failures)} of {len(checks)} compilations of the fuzz targets' sources pass with {clang}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
