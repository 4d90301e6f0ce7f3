#!/usr/bin/env python3
"""Checks that the module folders stay layers.

The folders are layers, lowest first (README, "Layout"):

    platform  base  format  db  source  writer  session  engine  app  ui

A file may include a header of its own folder or of a folder below it, never
one above. Tests follow the folder they test (tests/<folder>/ may include what
that folder may include, and the test helpers of tests/common/ and of the test
folders below it); bench/, fuzz/ and main.cpp sit on top of the core, and only ui/
and main.cpp may include the windows. Outside ui/ no file includes a Qt
header.

Usage: python3 scripts/check_layers.py [ROOT]
Prints every include that goes against the order and exits non-zero when
there is one. `--self-test` checks the checker on a small tree of its own.
"""
import os
import re
import sys

LAYERS = ["platform", "base", "format", "db", "source", "writer", "session", "engine", "app", "ui"]
RANK = {name: i for i, name in enumerate(LAYERS)}
# Headers included without a folder: the generated version header belongs to
# the platform layer.
BARE = {"Version.h": "platform"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
QT_HEADER = re.compile(r"^Q[A-Za-z]*(/|$)|^qt[A-Za-z0-9]*/")


def layer_of_include(path):
    """The layer an included path belongs to, or None for other headers."""
    if "/" not in path:
        return BARE.get(path)
    top = path.split("/", 1)[0]
    if top == "tests":
        parts = path.split("/")
        return ("tests", parts[1] if len(parts) > 2 else "common")
    return top if top in RANK else None


def rank_of_test_folder(folder):
    # tests/common is below every test folder
    return -1 if folder == "common" else RANK.get(folder, len(LAYERS))


def check_file(root, rel, own_rank, own_test_rank, problems):
    """own_rank: the highest layer the file may include; own_test_rank: the
    highest test folder it may include (None: no test helpers)."""
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            path = m.group(2)
            if m.group(1) == "<":
                if QT_HEADER.match(path) and own_rank < RANK["ui"]:
                    problems.append(f"{rel}:{number}: Qt header <{path}> below the windows")
                continue
            target = layer_of_include(path)
            if target is None:
                continue
            if isinstance(target, tuple):
                folder = target[1]
                if own_test_rank is None or rank_of_test_folder(folder) > own_test_rank:
                    problems.append(f"{rel}:{number}: includes test helper \"{path}\"")
                continue
            if RANK[target] > own_rank:
                problems.append(f"{rel}:{number}: \"{path}\" is in {target}/, above this file's layer")


def source_files(folder):
    for base, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith((".h", ".cpp", ".h.in")):
                yield os.path.join(base, name)


def check_tree(root):
    problems = []
    core_top = RANK["app"]
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for path in source_files(folder):
            check_file(root, os.path.relpath(path, root), RANK[layer], None, problems)
    tests = os.path.join(root, "tests")
    if os.path.isdir(tests):
        for entry in sorted(os.listdir(tests)):
            folder = os.path.join(tests, entry)
            if not os.path.isdir(folder):
                continue
            if entry == "common":
                own, own_tests = RANK["platform"], -1
            elif entry in RANK:
                own, own_tests = RANK[entry], RANK[entry]
            elif not any(source_files(folder)):
                # Checks of the package and the guide, in another language:
                # nothing is included.
                continue
            else:
                problems.append(f"tests/{entry}/: a test folder that names no layer")
                continue
            for path in source_files(folder):
                check_file(root, os.path.relpath(path, root), own, own_tests, problems)
    for tool in ("bench", "fuzz"):
        folder = os.path.join(root, tool)
        if os.path.isdir(folder):
            for path in source_files(folder):
                check_file(root, os.path.relpath(path, root), core_top, None, problems)
    main_cpp = os.path.join(root, "main.cpp")
    if os.path.isfile(main_cpp):
        check_file(root, "main.cpp", RANK["ui"], None, problems)
    return problems


def self_test():
    import tempfile
    files = {
        "base/Log.h": '#include "platform/Error.h"\n#include <string>\n',
        "db/Query.cpp": '#include "db/Query.h"\n#include "base/Log.h"\n#include "Version.h"\n',
        "session/Model.h": '#include "engine/Item.h"\n',
        "source/Reader.cpp": '#include <QString>\n',
        "ui/Window.cpp": '#include <QWidget>\n#include "app/App.h"\n',
        "tests/db/QueryTest.cpp": '#include "tests/common/TestEnv.h"\n#include "writer/Writer.h"\n',
        "tests/app/AppTest.cpp": '#include "tests/db/Support.h"\n#include "ui/Window.h"\n',
        "bench/Bench.cpp": '#include "engine/Item.h"\n',
        "tests/packaging/check_package.py": "import os\n",
        "tests/stray/StrayTest.cpp": '#include "base/Log.h"\n',
    }
    expected = [
        'session/Model.h:1: "engine/Item.h" is in engine/, above this file\'s layer',
        "source/Reader.cpp:1: Qt header <QString> below the windows",
        'tests/app/AppTest.cpp:2: "ui/Window.h" is in ui/, above this file\'s layer',
        'tests/db/QueryTest.cpp:2: "writer/Writer.h" is in writer/, above this file\'s layer',
        "tests/stray/: a test folder that names no layer",
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        found = sorted(check_tree(root))
    if found != sorted(expected):
        print("self-test failed; found:\n  " + "\n  ".join(found))
        return 1
    print("self-test passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check_tree(os.path.abspath(root))
    for problem in problems:
        print(problem)
    sys.stdout.flush()
    if problems:
        print(f"{len(problems)} include(s) against the layer order: " + " < ".join(LAYERS), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
