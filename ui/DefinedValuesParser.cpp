/*
 * Finds and replaces variable references in SQL scripts. FindReferences scans a script once,
 * skipping quoted text, bracketed names, line comments and block comments, and returns each "&" or
 * "&&" reference with its position; ScriptParameters and ApplyParameters build on it.
 * TDefinedValuesParser works on a script it does not own, through a pointer set by SetScript.
 * CollectDefinitions must run before ApplyDefinitions, which otherwise finds no definitions and
 * leaves the script alone. ApplyDefinitions matches with its own regular expression, not
 * FindReferences, so it also replaces inside literals and comments.
 */
#include "ui/DefinedValuesParser.h"

#include <QRegularExpression>

#include "ui/Prompts.h"

namespace qb {

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// One reference to a parameter: where it starts ("&" or "&&"), its length
// and its name.
struct TReference {
  qsizetype Start;
  qsizetype Length;
  QString Name;
};

std::vector<TReference> FindReferences(const QString& script) {
  std::vector<TReference> found;
  const qsizetype n = script.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = script[i];
    // For "[" the closing character is "]" and a doubled "]" is not taken as itself; an unclosed
    // literal runs to the end of the script and hides any reference after it.
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A string literal or a quoted name: up to its closing character; a
      // doubled closing character stands for itself.
      const QChar close = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n) {
        if (script[i] == close) {
          if (close != ']' && i + 1 < n && script[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      continue;
    }
    // The scan stops on the newline, which the next pass steps over as an ordinary character.
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      while (i < n && script[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      const qsizetype end = script.indexOf("*/", i + 2);
      // An unclosed block comment swallows the rest of the script.
      i = end < 0 ? n : end + 2;
      continue;
    }
    if (c == '&') {
      qsizetype nameStart = i + 1;
      // Example: in "x = &&id + 1" the reference starts at the first "&", has length 4 and name
      // "id". A lone "&" or "&&" followed by no name character is not a reference, and the scan
      // moves one character on.
      if (nameStart < n && script[nameStart] == '&') ++nameStart;
      qsizetype end = nameStart;
      while (end < n && IsNameChar(script[end])) ++end;
      if (end > nameStart) {
        found.push_back({i, end - i, script.mid(nameStart, end - nameStart)});
        i = end;
        continue;
      }
    }
    ++i;
  }
  return found;
}

}  // namespace

QStringList SplitCommandLine(const QString& text) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : text) {
    // A quote both toggles quoting and marks a word as started, so "\"\"" yields an empty word,
    // and a="b c" gives the single word a=b c.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c.isSpace() && !quoted) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

void TDefinedValuesParser::CollectDefinitions() {
  definitions_.clear();
  if (!script_) return;
  // With no line anchor, "DEFINE" anywhere in a line starts a definition, even inside a comment or
  // literal; ".*" runs to the line end, so a line gives at most one match.
  static const QRegularExpression define("DEFINE.*");
  const QStringList lines = script_->split('\n');
  for (QString line : lines) {
    // Lines are split on "\n" alone, so a CRLF line end would leave "\r" in the last value.
    if (line.endsWith('\r')) line.chop(1);
    QRegularExpressionMatchIterator matches = define.globalMatch(line);
    while (matches.hasNext()) {
      QString text = matches.next().captured(0);
      // Example: "DEFINE tab = emp" becomes "DEFINE tab=emp", words "DEFINE" and "tab=emp",
      // defining tab as emp. Only one space on each side goes, so "tab  =  emp" becomes "tab =
      // emp" and defines nothing.
      text.replace(" =", "=");
      text.replace("= ", "=");
      const QStringList words = SplitCommandLine(text);
      for (qsizetype w = 1; w < words.size(); ++w) {
        const qsizetype equals = words[w].indexOf('=');
        // A word without "=" or starting with it is skipped. A repeated name keeps its first
        // position and spelling and takes the later value.
        if (equals <= 0) continue;
        const QString name = words[w].left(equals);
        const QString value = words[w].mid(equals + 1);
        const int existing = IndexOfName(name);
        if (existing >= 0)
          definitions_[static_cast<std::size_t>(existing)].second = value;
        else
          definitions_.emplace_back(name, value);
      }
    }
  }
}

int TDefinedValuesParser::IndexOfName(const QString& name) const {
  for (std::size_t i = 0; i < definitions_.size(); ++i)
    if (definitions_[i].first.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

void TDefinedValuesParser::ApplyDefinitions() {
  if (!script_ || definitions_.empty()) return;
  static const QRegularExpression reference(R"(&&([\d|\w]+))");
  QString result;
  qsizetype from = 0;
  QRegularExpressionMatchIterator matches = reference.globalMatch(*script_);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    const int index = IndexOfName(match.captured(1));
    // An undefined name is skipped without moving from, so its text is copied with the next span.
    if (index < 0) continue;
    result += QStringView(*script_).mid(from, match.capturedStart(0) - from);
    result += definitions_[static_cast<std::size_t>(index)].second;
    from = match.capturedEnd(0);
  }
  // No match had a defined name, so the script stays untouched.
  if (from == 0) return;
  result += QStringView(*script_).mid(from);
  *script_ = result;
}

QString TDefinedValuesParser::AskValue(const QString& name) const {
  QString value;
  // A cancel and an empty entry both return an empty string, so the caller cannot tell them apart.
  if (!InputText(parent_, "Set Value", "Enter value for \"" + name + "\"", value)) return QString();
  return value;
}

QStringList ScriptParameters(const QString& script) {
  QStringList names;
  for (const TReference& reference : FindReferences(script))
    if (!names.contains(reference.Name, Qt::CaseInsensitive)) names << reference.Name;
  return names;
}

QString ApplyParameters(const QString& script, const std::vector<std::pair<QString, QString>>& values) {
  QString result;
  qsizetype from = 0;
  for (const TReference& reference : FindReferences(script)) {
    const QString* value = nullptr;
    // When values holds a name twice, the first pair wins.
    for (const auto& [name, text] : values)
      if (name.compare(reference.Name, Qt::CaseInsensitive) == 0) {
        value = &text;
        break;
      }
    if (!value) continue;
    result += QStringView(script).mid(from, reference.Start - from);
    result += *value;
    from = reference.Start + reference.Length;
  }
  // No reference had a value, so the script is returned as it is; otherwise the text after the
  // last replaced reference is appended.
  if (from == 0) return script;
  result += QStringView(script).mid(from);
  return result;
}

}  // namespace qb
