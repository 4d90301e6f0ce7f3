/*
 * Checks a finished workbook against a list of expected cells by handing both to Python.
 * CompareWorkbook serialises the expectation as JSON with JsonString, writes a comparison script
 * beside it in the given directory, runs the script and returns what it printed. RunPython uses
 * the same directory to run a one-off script. Both write fixed file names in that directory, so
 * calls that share a directory must run one after another.
 */
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tests/common/TestEnv.h"

namespace qb::test {

// One cell a workbook must hold: a number or a text.
struct TExpectedCell {
  std::string Sheet;
  int Row;  // 0-based
  int Col;  // 0-based
  // True sends the value to the script as "n", where it is compared as a float, so "1000" also
  // matches a stored 1e3 and "0" matches -0; false compares the text exactly.
  bool Number;
  std::string Value;  // the text, or the number as text
};

inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Iterating as unsigned char keeps UTF-8 bytes of 0x80 and above out of the control-character
  // branch; as signed char they would be negative and compare below 0x20.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Reads a workbook with the third-party reader of its type (openpyxl for
// ".xlsx", xlrd for ".xls") and compares the sheet names in order, and every
// non-empty cell of the sheets the expectation has cells for. Returns the
// reader's complaint, empty when everything matched.
inline std::string CompareWorkbook(const std::string& dir, const std::string& path,
                                   const std::vector<std::string>& sheetNames,
                                   const std::vector<TExpectedCell>& cells) {
  // The expected data takes the form {"sheets": [names], "cells": [[sheet, row, col, "n" or "s",
  // value], ...]}; cells are joined by ",\n" only so the file reads one cell per line.
  std::string json = "{\"sheets\": [";
  for (std::size_t i = 0; i < sheetNames.size(); ++i) json += (i ? ", " : "") + JsonString(sheetNames[i]);
  json += "], \"cells\": [";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TExpectedCell& c = cells[i];
    json += (i ? ",\n" : "") + std::string("[") + JsonString(c.Sheet) + ", " + std::to_string(c.Row) + ", " +
            std::to_string(c.Col) + ", " + (c.Number ? "\"n\"" : "\"s\"") + ", " + JsonString(c.Value) + "]";
  }
  json += "]}";
  WriteFile(dir + "/expected.json", json);
  // The script picks xlrd only when the path ends in lower-case ".xls", and openpyxl otherwise. It
  // turns _xHHHH_ escapes in openpyxl texts back into characters. Sheet names must match in order,
  // but cells are compared only on sheets named by some expected cell. An unexpected cell holding
  // the empty text is tolerated, Booleans and other cell types never match, and at most 20
  // problems are printed.
  WriteFile(dir + "/compare.py", R"PY(
import json, re, sys
path, expected = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
def unescape(s):
    return re.sub("_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)
actual = []
if path.endswith(".xls"):
    import xlrd
    book = xlrd.open_workbook(path)
    names = book.sheet_names()
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    actual.append([sheet.name, r, c, "n", cell.value])
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    actual.append([sheet.name, r, c, "s", cell.value])
                elif cell.ctype != xlrd.XL_CELL_EMPTY:
                    actual.append([sheet.name, r, c, "?", repr(cell.value)])
else:
    import openpyxl
    book = openpyxl.load_workbook(path)
    names = book.sheetnames
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                v = cell.value
                if v is None:
                    continue
                if isinstance(v, bool):
                    actual.append([ws.title, cell.row - 1, cell.column - 1, "?", repr(v)])
                elif isinstance(v, (int, float)):
                    actual.append([ws.title, cell.row - 1, cell.column - 1, "n", float(v)])
                else:
                    actual.append([ws.title, cell.row - 1, cell.column - 1, "s", unescape(str(v))])
problems = []
if names != expected["sheets"]:
    problems.append("sheets %r, expected %r" % (names, expected["sheets"]))
want = {}
for sheet, r, c, t, v in expected["cells"]:
    want[(sheet, r, c)] = (t, float(v) if t == "n" else v)
got = {}
checked = set(cell[0] for cell in expected["cells"])
for sheet, r, c, t, v in actual:
    if sheet in checked:
        got[(sheet, r, c)] = (t, v)
for key in sorted(set(want) | set(got), key=repr):
    if want.get(key) != got.get(key) and not (key not in want and got.get(key) == ("s", "")):
        problems.append("%r: got %r, expected %r" % (key, got.get(key), want.get(key)))
print("\n".join(problems[:20]))
sys.exit(1 if problems else 0)
)PY");
  std::string output;
  const int status =
      RunCommand("/usr/bin/python3 " + dir + "/compare.py '" + path + "' " + dir + "/expected.json", &output);
  // A non-zero status that printed nothing still gives a non-empty result, so the caller's
  // comparison with "" fails instead of passing.
  if (status != 0 && output.empty()) return "reader failed with status " + std::to_string(status);
  return status == 0 ? std::string() : output;
}

// Runs a Python program under /usr/bin/python3; returns its exit status.
inline int RunPython(const std::string& dir, const std::string& program, std::string* output) {
  // Overwrites program.py in dir, so each call replaces the previous script.
  WriteFile(dir + "/program.py", program);
  return RunCommand("/usr/bin/python3 " + dir + "/program.py", output);
}

}  // namespace qb::test
