#!/usr/bin/env python3
"""Builds the Debian package with CPack into a temporary folder and checks it
as apt and a user would meet it: the control file (name, version,
architecture, and Depends naming the package of every shared library the
program loads, at versions this system has), the file list (the program, the
guide, the desktop entry, the file types, the icon, the manual page and the
completion, nothing outside /usr, nothing but root's), and the program
extracted from it (it runs --version; its guide is where it looks for it).
The desktop entry, the file types and the manual page are checked with the
tools the desktop itself uses on them."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
PACKAGE = None  # path of the .deb, made once
WORK = None  # temporary folder of the run
ROOT = None  # the package extracted


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def setUpModule():
    global PACKAGE, WORK, ROOT
    WORK = tempfile.mkdtemp(prefix="qb-package-")
    out = os.path.join(WORK, "out")
    r = subprocess.run(
        ["cpack", "-G", "DEB", "--config", os.path.join(ARGS.build_dir, "CPackConfig.cmake"), "-B", out],
        capture_output=True, text=True, cwd=ARGS.build_dir)
    if r.returncode != 0:
        raise RuntimeError("cpack failed:\n" + r.stdout + r.stderr)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(debs) != 1:
        raise RuntimeError("cpack made %r, expected one .deb" % debs)
    PACKAGE = os.path.join(out, debs[0])
    ROOT = os.path.join(WORK, "root")
    run(["dpkg-deb", "-x", PACKAGE, ROOT])


def tearDownModule():
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)


def control():
    text = run(["dpkg-deb", "-f", PACKAGE])
    fields = {}
    for line in text.splitlines():
        m = re.match(r"^([A-Za-z-]+): ?(.*)$", line)
        if m:
            key = m.group(1)
            fields[key] = m.group(2)
        elif line.startswith(" "):
            fields[key] += "\n" + line
    return fields


def depends():
    """{package: version or None} of the Depends field."""
    result = {}
    for entry in control()["Depends"].split(","):
        m = re.match(r"^\s*([a-z0-9.+-]+)(?:\s*\(\s*>=\s*([^)\s]+)\s*\))?\s*$", entry)
        if not m:
            raise AssertionError("Depends entry not of the form 'name (>= version)': %r" % entry)
        result[m.group(1)] = m.group(2)
    return result


def program():
    return os.path.join(ROOT, "usr/bin/quillbarrow")


def owners_of(paths):
    """{path: the Debian package holding that library file}, whichever of /lib
    and /usr/lib the loader found it under; one dpkg query for all."""
    candidates = {}
    for path in paths:
        for p in (path, os.path.realpath(path)):
            candidates[p] = path
            candidates[p[4:] if p.startswith("/usr/") else "/usr" + p] = path
    r = subprocess.run(["dpkg", "-S"] + list(candidates), capture_output=True, text=True)
    result = {}
    for line in r.stdout.splitlines():
        package, found = line.split(": ", 1)
        for name in found.split(", "):
            if name in candidates:
                result[candidates[name]] = package.split(":")[0]
    return result


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def known_parameters():
    """The parameter names the program reads, as it lists them when given one
    it does not know."""
    r = subprocess.run([program(), "zz_not_a_parameter=1"], capture_output=True, text=True,
                       env=dict(os.environ, HOME=WORK, XDG_DATA_HOME=WORK, XDG_CONFIG_HOME=WORK))
    m = re.search(r"the parameters are ([a-z_, ]+)\.", r.stderr)
    if not m:
        raise AssertionError("no parameter list in: " + r.stderr)
    return [name.strip() for name in m.group(1).split(",")]


class ControlFile(unittest.TestCase):
    def test_names_the_package_version_and_architecture(self):
        fields = control()
        self.assertEqual(fields["Package"], "quillbarrow")
        self.assertEqual(fields["Version"], ARGS.version)
        self.assertEqual(fields["Architecture"], run(["dpkg", "--print-architecture"]).strip())
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@\s]+@[^<>\s]+>$")
        self.assertEqual(fields["Section"], "database")
        self.assertTrue(fields["Description"].startswith("export SQLite databases"), fields["Description"])
        # The long description: lines of its own, each indented by one blank.
        self.assertIn("\n Quillbarrow exports", fields["Description"])
        self.assertGreater(int(fields["Installed-Size"]), 1000)

    def test_depends_names_the_package_of_every_library_the_program_loads(self):
        declared = depends()
        needed = re.findall(r"NEEDED\s+(\S+)", run(["objdump", "-p", program()]))
        self.assertIn("libQt6Widgets.so.6", needed)
        resolved = {}
        for line in run(["ldd", program()]).splitlines():
            m = re.match(r"^\s*(\S+) => (/\S+)", line)
            if m:
                resolved[m.group(1)] = m.group(2)
            m = re.match(r"^\s*(/\S+ld-linux\S*) \(", line)
            if m:
                resolved[os.path.basename(m.group(1))] = m.group(1)
        for lib in needed:
            self.assertIn(lib, resolved, "the loader does not find " + lib)
        by_path = owners_of(resolved[lib] for lib in needed)
        owners = {lib: by_path.get(resolved[lib], "(no package holds %s)" % resolved[lib]) for lib in needed}
        missing = {lib: pkg for lib, pkg in owners.items() if pkg not in declared}
        self.assertEqual(missing, {}, "libraries whose package Depends does not name")
        unused = set(declared) - set(owners.values())
        self.assertEqual(unused, set(), "Depends names packages the program does not load")

    def test_every_declared_version_is_met_by_this_system(self):
        for pkg, version in depends().items():
            installed = run(["dpkg-query", "-W", "-f=${Version}", pkg]).strip()
            if version:
                r = subprocess.run(["dpkg", "--compare-versions", installed, "ge", version])
                self.assertEqual(r.returncode, 0, "%s %s < %s" % (pkg, installed, version))

    def test_no_maintainer_scripts(self):
        # Caches of menus, file types, icons and manual pages follow from the
        # triggers of their owners; removal leaves nothing behind.
        listing = run(["dpkg-deb", "-I", PACKAGE])
        for script in ("preinst", "postinst", "prerm", "postrm"):
            self.assertNotRegex(listing, r"\b%s\b" % script)


class FileList(unittest.TestCase):
    def entries(self):
        result = {}
        for line in run(["dpkg-deb", "-c", PACKAGE]).splitlines():
            parts = line.split(None, 5)
            path = parts[5].split(" -> ")[0]
            result[path.lstrip(".").rstrip("/") or "/"] = (parts[0], parts[1])
        return result

    def test_holds_what_the_desktop_and_the_user_look_for(self):
        entries = self.entries()
        expected = [
            "/usr/bin/quillbarrow",
            "/usr/share/applications/quillbarrow.desktop",
            "/usr/share/mime/packages/quillbarrow.xml",
            "/usr/share/icons/hicolor/scalable/apps/quillbarrow.svg",
            "/usr/share/man/man1/quillbarrow.1.gz",
            "/usr/share/bash-completion/completions/quillbarrow",
            "/usr/share/quillbarrow/help/index.html",
            "/usr/share/quillbarrow/help/logon/sqlite_logon.html",
            "/usr/share/doc/quillbarrow/copyright",
        ] + ["/usr/share/icons/hicolor/%dx%d/apps/quillbarrow.png" % (s, s) for s in (16, 22, 24, 32, 48, 64, 128, 256)]
        for path in expected:
            self.assertIn(path, entries)
        self.assertEqual(entries["/usr/bin/quillbarrow"][0], "-rwxr-xr-x")

    def test_only_root_owns_and_only_usr_is_touched(self):
        for path, (mode, owner) in self.entries().items():
            self.assertEqual(owner, "root/root", path)
            self.assertTrue(path == "/" or path == "/usr" or path.startswith("/usr/"), path)
            self.assertNotIn("w", mode[5:], "group or others may write " + path)
        programs = [p for p in self.entries() if p.startswith("/usr/bin/")]
        self.assertEqual(programs, ["/usr/bin/quillbarrow"], "tests or benchmarks packaged")

    def test_the_icons_are_images_of_their_size(self):
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            path = os.path.join(ROOT, "usr/share/icons/hicolor/%dx%d/apps/quillbarrow.png" % (size, size))
            with open(path, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", path)
            self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (size, size))


class ExtractedProgram(unittest.TestCase):
    def test_runs_version(self):
        r = subprocess.run([program(), "--version"], capture_output=True, text=True,
                           env=dict(os.environ, HOME=WORK, XDG_DATA_HOME=WORK, XDG_CONFIG_HOME=WORK))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "quillbarrow %s\n" % ARGS.version, ""))

    def test_is_stripped(self):
        sections = run(["readelf", "-S", "-W", program()])
        self.assertNotIn(".debug_info", sections)

    def test_finds_its_guide_beside_it(self):
        # ui/Help.cpp looks in ../share/quillbarrow/help from the program's folder.
        guide = os.path.normpath(os.path.join(os.path.dirname(program()), "../share/quillbarrow/help"))
        self.assertTrue(os.path.isfile(os.path.join(guide, "index.html")))
        self.assertTrue(os.path.isfile(os.path.join(guide, "logon/sqlite_logon.html")))


class DesktopFiles(unittest.TestCase):
    def test_desktop_entry_is_valid_and_opens_files(self):
        path = os.path.join(ROOT, "usr/share/applications/quillbarrow.desktop")
        r = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        text = read(path)
        self.assertRegex(text, r"(?m)^Exec=quillbarrow %f$")
        self.assertRegex(text, r"(?m)^Icon=quillbarrow$")

    def test_the_four_session_extensions_are_file_types_of_the_desktop_entry(self):
        # The desktop's own tool builds a database from the package's file;
        # its glob list then maps each extension to a type the entry opens.
        mime = os.path.join(WORK, "mime")
        os.makedirs(os.path.join(mime, "packages"), exist_ok=True)
        shutil.copy(os.path.join(ROOT, "usr/share/mime/packages/quillbarrow.xml"), os.path.join(mime, "packages"))
        r = subprocess.run(["update-mime-database", "-V", mime], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        globs = {}
        for line in read(os.path.join(mime, "globs2")).splitlines():
            if not line.startswith("#"):
                weight, mimetype, pattern = line.strip().split(":")[:3]
                globs[pattern] = mimetype
        desktop = read(os.path.join(ROOT, "usr/share/applications/quillbarrow.desktop"))
        opened = re.search(r"(?m)^MimeType=(.*)$", desktop).group(1).rstrip(";").split(";")
        self.assertEqual(sorted(globs), ["*.ula", "*.uld", "*.ulq", "*.uls"])
        self.assertEqual(sorted(globs.values()), sorted(opened))


class ManualPageAndCompletion(unittest.TestCase):
    def manual(self):
        page = os.path.join(ROOT, "usr/share/man/man1/quillbarrow.1.gz")
        r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True, text=True,
                           env=dict(os.environ, MANWIDTH="100", MAN_KEEP_FORMATTING="0"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "", "warnings of the manual page")
        return re.sub(r".\x08", "", r.stdout)

    def test_manual_page_renders_and_names_every_parameter(self):
        text = self.manual()
        for heading in ("NAME", "SYNOPSIS", "PARAMETERS", "EXIT STATUS", "FILES", "EXAMPLES", "ENVIRONMENT"):
            self.assertRegex(text, r"(?m)^%s$" % heading)
        self.assertIn("Quillbarrow " + ARGS.version, text)
        for name in known_parameters() + ["--help", "--version", "QUILLBARROW_SQLITE_PASSWORD"]:
            self.assertIn(name, text.replace("\u2010", "-").replace("\n       ", " "), name)
        for status in ("130", "143"):
            self.assertRegex(text, r"(?m)^\s+%s\s" % status)

    def complete(self, line):
        script = (
            'source "$1"\n'
            'COMP_LINE="$2"; COMP_POINT=${#COMP_LINE}\n'
            'read -ra COMP_WORDS <<< "$COMP_LINE"; COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n'
            '_quillbarrow\n'
            'printf "%s\\n" "${COMPREPLY[@]}"\n')
        completion = os.path.join(ROOT, "usr/share/bash-completion/completions/quillbarrow")
        return run(["bash", "-c", script, "bash", completion, line], cwd=WORK).splitlines()

    def test_completion_offers_every_parameter_and_the_session_files(self):
        offered = self.complete("quillbarrow ")
        self.assertEqual(sorted(offered), sorted(name + "=" for name in known_parameters()))
        self.assertEqual(self.complete("quillbarrow sqlite_ci"), ["sqlite_cipher="])
        # Bash completes the text after "=", a word break of its own.
        self.assertIn("sqlcipher4 ", self.complete("quillbarrow sqlite_cipher=sql"))
        os.makedirs(os.path.join(WORK, "sessions"), exist_ok=True)
        for name in ("orders.uld", "q.ULQ", "notes.txt"):
            open(os.path.join(WORK, "sessions", name), "w").close()
        self.assertEqual(sorted(self.complete("quillbarrow session=sessions/")),
                         ["sessions/orders.uld ", "sessions/q.ULQ "])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.build_dir = os.path.abspath(ARGS.build_dir)
    ARGS.source_dir = os.path.abspath(ARGS.source_dir)
    for tool in ("cpack", "dpkg-deb", "objdump", "readelf", "desktop-file-validate", "update-mime-database", "man"):
        if not shutil.which(tool):
            sys.exit("%s is not installed: bash scripts/deps.sh --test installs what the tests need" % tool)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
