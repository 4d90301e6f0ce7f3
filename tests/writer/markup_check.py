"""Test helper of the XML and JSON writer tests.

  markup_check.py make DB            creates the tables "awkward" and "awkward2"
  markup_check.py json FILE DB TABLE LAYOUT ENCODING
  markup_check.py xml FILE DB TABLE MODE ENCODING LOBCOLUMNS

TABLE is a table name or a SELECT statement.

The check modes read FILE back with the standard json or xml.etree module,
compare every value with the rows of TABLE read with the sqlite3 module, and
print "OK rows=N" or the differences (exit status 1).
"""
import base64
import json
import math
import re
import sqlite3
import sys
import xml.etree.ElementTree as ET

TEXTS = [
    "", "plain", '"', "<", "&", ">", "'", "]]>", "a]]>b]]]>c", "<![CDATA[x]]>", "\r\n", "\r", "\n",
    "\t", "lone\rCR", "a\r\nb\nc", "\x00", "nul\x00inside", "\x01", "\x08\x0b\x0c", "\x1f", "\x7f",
    "\u0085", "\u00e9", "\u20ac", "\U0001F600", "\U0010FFFF", "\ufffe", "\uffff", "\u2028\u2029",
    "{x}", "[draft] note]", "{\"a\": [1, 2, {\"b\": null}]}", "[1, 2]", "[]", "{}", "[[[[", "{\"a\":1}}",
    "  lead and trail  ", "\\", "\\u0041", "back\\slash \"quoted\"", "-", "1e5", "NaN", "true",
    "&amp;", "&#13;", "_x0020_", "\u00e9\U0001F600<&>\r\n\x01",
]
BLOBS = [b"", b"\x00\xff", b"abc", bytes(range(256)), b"\xc3\xa9", b"\xed\xa0\x80", b"\x01x", b"]]>"]
INTS = [0, -1, 1, 9223372036854775807, -9223372036854775808, 42]
REALS = [0.1, -2.5, 1e20, 1.5e-07, 3.0, 1e308, -0.0, float("inf"), 123456.789]
MIXED = [7, 2.25, "text", b"\x00b", None, "{\"k\":\"v\"}", b"\x12\x34"]


def make(db):
    con = sqlite3.connect(db)
    for table in ("awkward", "awkward2"):
        con.execute('CREATE TABLE %s (id INTEGER, i INTEGER, r REAL, s TEXT, b BLOB, v, '
                    '"odd name" VARCHAR(40), "a""q<1" TEXT, flag BOOLEAN)' % table)
    n = max(len(TEXTS), len(BLOBS), len(INTS), len(REALS), len(MIXED))
    for k in range(n):
        def pick(values, step):
            # Every few rows a NULL, otherwise the values in turn.
            return None if (k + step) % 7 == 0 else values[k % len(values)]
        con.execute("INSERT INTO awkward VALUES (?,?,?,?,?,?,?,?,?)",
                    (k, pick(INTS, 1), pick(REALS, 2), TEXTS[k % len(TEXTS)], pick(BLOBS, 3), MIXED[k % len(MIXED)],
                     pick(TEXTS[::-1], 4), pick(TEXTS[5:], 5), pick([1, 0], 6)))
    con.execute("INSERT INTO awkward2 SELECT * FROM awkward WHERE id % 3 = 0 ORDER BY id DESC")
    con.commit()
    con.close()


class Text(bytes):
    """A stored text as its bytes (a BLOB arrives as plain bytes)."""


def is_blob(value):
    return isinstance(value, bytes) and not isinstance(value, Text)


def stored_rows(db, table):
    con = sqlite3.connect(db)
    con.text_factory = Text  # texts as their stored bytes
    sql = table if table.lower().startswith("select ") else 'SELECT * FROM "%s"' % table.replace('"', '""')
    cur = con.execute(sql)
    names = [d[0].decode() if isinstance(d[0], bytes) else d[0] for d in cur.description]
    rows = cur.fetchall()
    con.close()
    return names, rows


def as_text(value):
    """The text form a stored value arrives in, or None for a text that is no UTF-8."""
    if is_blob(value):
        return value.hex().upper()  # a BLOB: its bytes in upper-case hexadecimal
    if isinstance(value, bytes):
        try:
            return value.decode("utf-8")
        except UnicodeDecodeError:
            return None
    return value


def same_number(got, stored):
    try:
        return float(got) == float(stored) or (math.isnan(float(got)) and math.isnan(float(stored)))
    except (TypeError, ValueError):
        return False


def embedded(text):
    if len(text) >= 2 and ((text[0] == "{" and text[-1] == "}") or (text[0] == "[" and text[-1] == "]")):
        try:
            return True, json.loads(text)
        except ValueError:
            pass
    return False, None


def json_matches(got, stored):
    if stored is None:
        return got is None
    if isinstance(stored, (int, float)):
        if isinstance(got, bool):
            return False
        if isinstance(got, (int, float)):
            return got == stored
        return isinstance(got, str) and same_number(got, stored)
    text = as_text(stored)
    if is_blob(stored):
        return got == text  # always a string, never a number
    if text is None:
        return got == {"$base64": base64.b64encode(stored).decode()}
    ok, value = embedded(text)
    if ok:
        return got == value
    if isinstance(got, (int, float)) and not isinstance(got, bool):
        return same_number(text, got) and json.dumps(got) == text
    return got == text


def check_json(path, db, table, layout, encoding):
    names, rows = stored_rows(db, table)
    with open(path, encoding=encoding, newline="") as f:
        text = f.read()
    if layout == "Array With Name":
        doc = json.loads(text)
        if len(doc) != 1:
            return ["members of the outer object: %r" % list(doc)]
        records = list(doc.values())[0]
    elif layout == "Array Without Name":
        records = json.loads(text)
    elif layout == "One By One":
        records = json.loads("[" + text + "]") if text.strip() else []
    else:
        records = [json.loads(line) for line in text.split("\r\n") if line]
    return compare(names, rows, records, lambda rec, i, name: rec[name], json_matches)


XML_NAME_ESCAPE = re.compile(r"_x([0-9A-F]{4}|[0-9A-F]{8})_")


def xml_name(name):
    return XML_NAME_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), name)


def xml_matches(got, stored):
    if stored is None:
        return got == ""
    if isinstance(stored, int):
        return got == str(stored)
    if isinstance(stored, float):
        return same_number(got, stored)
    if is_blob(stored):
        return got == as_text(stored)  # never base64
    return got == stored if isinstance(got, bytes) else got == as_text(stored)


def check_xml(path, db, table, mode, encoding, lob_columns):
    names, rows = stored_rows(db, table)
    root = ET.parse(path).getroot()
    lobs = set(lob_columns.split(",")) if lob_columns else set()
    records = []
    for element in root:
        record = {}
        if mode == "Child Element":
            for child in element:
                value = child.text or ""
                name = xml_name(child.tag)
                if child.get("encoding") == "base64":
                    value = base64.b64decode(value)
                record[name] = value
        else:
            encoded = set(element.get("base64", "").split())
            for key, value in element.attrib.items():
                if key == "base64":
                    continue
                record[xml_name(key)] = base64.b64decode(value) if key in encoded else value
        records.append(record)
    return compare(names, rows, records, lambda rec, i, name: rec[name], xml_matches)


def compare(names, rows, records, get, matches):
    problems = []
    if len(records) != len(rows):
        problems.append("rows: file %d, table %d" % (len(records), len(rows)))
    for r, (row, rec) in enumerate(zip(rows, records)):
        for i, name in enumerate(names):
            try:
                got = get(rec, i, name)
            except KeyError:
                problems.append("row %d: no member %r" % (r, name))
                continue
            if not matches(got, row[i]):
                problems.append("row %d %s: stored %r, file %r" % (r, name, row[i], got))
    return problems


def main():
    mode = sys.argv[1]
    if mode == "make":
        make(sys.argv[2])
        return 0
    if mode == "json":
        problems = check_json(*sys.argv[2:7])
    else:
        problems = check_xml(*sys.argv[2:8])
    if problems:
        print("\n".join(problems[:40]))
        return 1
    print("OK rows=%d" % len(stored_rows(sys.argv[3], sys.argv[4])[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
