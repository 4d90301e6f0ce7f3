#!/usr/bin/env python3
"""Checks the user guide in docs/help against itself and against the program:
every link and picture of every page leads somewhere, every page can be
reached from the contents, every screenshot is shown, every topic the windows
open exists, every key the session models read or write is documented in the
session-file page, and every parameter the program reads in the command-line
page."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest
from html.parser import HTMLParser
from urllib.parse import unquote, urlparse

ARGS = None


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []  # (tag, target)
        self.ids = set()
        self.text = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if name in attrs:
                self.links.append((tag, attrs[name]))

    def handle_data(self, data):
        self.text.append(data)


def guide():
    return os.path.join(ARGS.source_dir, "docs", "help")


def pages():
    result = {}
    for folder, _, files in os.walk(guide()):
        for name in files:
            if name.endswith(".html"):
                path = os.path.join(folder, name)
                page = Page()
                with open(path, encoding="utf-8") as f:
                    page.feed(f.read())
                result[os.path.relpath(path, guide())] = page
    return result


def local_target(page_name, link):
    url = urlparse(link)
    if url.scheme or link.startswith("//"):
        return None, None
    if not url.path:
        return page_name, url.fragment
    target = os.path.normpath(os.path.join(os.path.dirname(page_name), unquote(url.path)))
    return target, url.fragment


def read_sources(folders):
    for folder in folders:
        path = os.path.join(ARGS.source_dir, folder)
        for name in sorted(os.listdir(path)):
            if name.endswith(".cpp"):
                with open(os.path.join(path, name), encoding="utf-8") as f:
                    yield name, f.read()


class Links(unittest.TestCase):
    def test_every_link_and_picture_leads_to_a_file_and_anchor_of_the_guide(self):
        all_pages = pages()
        broken = []
        for name, page in all_pages.items():
            for tag, link in page.links:
                target, fragment = local_target(name, link)
                if target is None:
                    broken.append("%s: %s leaves the guide" % (name, link))
                    continue
                if target.startswith(".."):
                    broken.append("%s: %s is outside the guide" % (name, link))
                elif not os.path.isfile(os.path.join(guide(), target)):
                    broken.append("%s: %s does not exist" % (name, link))
                elif fragment and fragment not in all_pages[target].ids:
                    broken.append("%s: %s has no anchor %s" % (name, target, fragment))
        self.assertEqual(broken, [])

    def test_every_page_is_reached_from_the_contents(self):
        all_pages = pages()
        seen, todo = set(), ["index.html"]
        while todo:
            name = todo.pop()
            if name in seen:
                continue
            seen.add(name)
            for tag, link in all_pages[name].links:
                target, _ = local_target(name, link)
                if target in all_pages:
                    todo.append(target)
        self.assertEqual(sorted(set(all_pages) - seen), [])

    def test_every_screenshot_is_shown(self):
        shown = set()
        for name, page in pages().items():
            for tag, link in page.links:
                if tag == "img":
                    shown.add(os.path.basename(local_target(name, link)[0]))
        taken = {f for f in os.listdir(os.path.join(guide(), "images")) if f.endswith(".png")}
        self.assertEqual(sorted(taken - shown), [], "screenshots no page shows")


class Topics(unittest.TestCase):
    def test_every_topic_the_windows_open_exists(self):
        topics = set()
        for name, text in read_sources(["ui"]):
            topics.update(re.findall(r'"([a-z][a-z0-9_/]*\.html)"', text))
            # The logon dialog's topic: "logon/" + provider in lower case + "_logon.html".
            if re.search(r'"logon/"\s*\+\s*provider\s*\+\s*"_logon\.html"', text):
                topics.add("logon/sqlite_logon.html")
        self.assertIn("index.html", topics)
        self.assertIn("logon/sqlite_logon.html", topics)
        missing = sorted(t for t in topics if not os.path.isfile(os.path.join(guide(), t)))
        self.assertEqual(missing, [])


class Reference(unittest.TestCase):
    def test_every_session_key_is_documented(self):
        with open(os.path.join(guide(), "session_file.html"), encoding="utf-8") as f:
            page = f.read()
        documented = set(re.findall(r"<code>([A-Za-z_]+)</code>", page))
        keys = {}
        call = re.compile(r'\b(?:Read|Write)\w*\(\s*section\s*,\s*"([A-Za-z_]+)"(?:\s*,\s*\{([^}]*)\})?')
        for name, text in read_sources(["session", "writer", "db"]):
            for m in call.finditer(text):
                keys.setdefault(m.group(1), name)
                for older in re.findall(r'"([A-Za-z_]+)"', m.group(2) or ""):
                    keys.setdefault(older, name)
        self.assertGreater(len(keys), 40)
        missing = {key: source for key, source in keys.items() if key not in documented}
        self.assertEqual(missing, {}, "keys the session-file page does not name")

    def test_every_parameter_is_documented(self):
        with tempfile.TemporaryDirectory() as home:
            r = subprocess.run([ARGS.program, "zz_not_a_parameter=1"], capture_output=True, text=True,
                               env=dict(os.environ, HOME=home, XDG_DATA_HOME=home, XDG_CONFIG_HOME=home))
        m = re.search(r"the parameters are ([a-z_, ]+)\.", r.stderr)
        self.assertIsNotNone(m, r.stderr)
        with open(os.path.join(guide(), "command_line.html"), encoding="utf-8") as f:
            page = f.read()
        missing = [p.strip() for p in m.group(1).split(",") if "<code>%s=" % p.strip() not in page]
        self.assertEqual(missing, [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--program", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.source_dir = os.path.abspath(ARGS.source_dir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
