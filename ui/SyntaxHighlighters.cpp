/*
 * Maps file names to a colouring kind and builds rule-based highlighters that colour a text
 * document one line at a time. TRuleHighlighter keeps three rule lists, which each subclass
 * constructor fills. Word rules paint their matches first; span rules and block rules are then
 * scanned from left to right, and the earliest start wins. A block rule still open at a line's end
 * carries over to the next line through the block state, which holds the rule's index in
 * blockRules_. Every format comes from one shared TSyntaxStyle built on first use.
 */
#include "ui/SyntaxHighlighters.h"

#include <QFileInfo>
#include <QStringList>
#include <QTextDocument>

namespace qb {

namespace {

// Italic is always set, to false when not asked for, while bold is set only when asked for.
QTextCharFormat MakeFormat(const QColor& color, bool bold = false, bool italic = false) {
  QTextCharFormat format;
  format.setForeground(color);
  if (bold) format.setFontWeight(QFont::Bold);
  format.setFontItalic(italic);
  return format;
}

// A pattern that matches any of the words as a whole word.
QString WordsPattern(const QStringList& words) { return "\\b(?:" + words.join('|') + ")\\b"; }

// An optional minus, digits, an optional fraction and an optional exponent, not preceded by a word
// character or a dot and not running into one: "3.5e-2" and "-7" match, but the 1 in "x1", the 5
// in "v.5" and the 12 in "12a" do not.
constexpr const char* kNumberPattern = "(?<![\\w.])-?\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?\\b";

}  // namespace

TSyntaxKind SyntaxKindOfFile(const QString& fileName) {
  // Only the last suffix counts, in lower case: "data.backup.JSON" gives skJavaScript, and
  // "run.sh.txt" gives skNone.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == "xml") return TSyntaxKind::skXml;
  if (suffix == "json") return TSyntaxKind::skJavaScript;
  if (suffix == "sql") return TSyntaxKind::skSql;
  if (suffix == "ini") return TSyntaxKind::skIni;
  if (suffix == "sh" || suffix == "bat") return TSyntaxKind::skShell;
  return TSyntaxKind::skNone;
}

QString SyntaxKindName(TSyntaxKind kind) {
  switch (kind) {
    case TSyntaxKind::skNone:
      return "";
    case TSyntaxKind::skJavaScript:
      return "JavaScript";
    case TSyntaxKind::skXml:
      return "XML";
    case TSyntaxKind::skShell:
      return "Shell";
    case TSyntaxKind::skSql:
      return "SQL";
    case TSyntaxKind::skIni:
      return "INI";
  }
  return "";
}

const TSyntaxStyle& TSyntaxStyle::Default() {
  // Built once, on the first call, and returned by reference for the rest of the run; every
  // highlighter shares it.
  static const TSyntaxStyle style = [] {
    TSyntaxStyle s;
    s.Keyword = MakeFormat(QColor(0, 0, 160), true);
    s.String = MakeFormat(QColor(163, 21, 21));
    s.Number = MakeFormat(QColor(9, 134, 88));
    s.Comment = MakeFormat(QColor(96, 110, 96), false, true);
    s.Name = MakeFormat(QColor(128, 0, 128), true);
    s.Attribute = MakeFormat(QColor(0, 96, 160));
    s.Symbol = MakeFormat(QColor(150, 90, 0));
    return s;
  }();
  return style;
}

// ----------------------------------------------------------------- rules

TRuleHighlighter::TRuleHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

// The pattern is compiled with the given options, such as CaseInsensitiveOption for SQL keywords;
// group picks which capture receives the format.
void TRuleHighlighter::AddWordRule(const QString& pattern, const QTextCharFormat& format, int group,
                                   QRegularExpression::PatternOptions options) {
  wordRules_.push_back({QRegularExpression(pattern, options), format, group});
}

void TRuleHighlighter::AddSpanRule(const QString& pattern, const QTextCharFormat& format) {
  // Span rules always format their whole match, so their group stays 0.
  spanRules_.push_back({QRegularExpression(pattern), format, 0});
}

// The rule's position in blockRules_ is the block state a line leaves behind when this span stays
// open, and the next line reads that index back.
void TRuleHighlighter::AddBlockRule(const QString& start, const QString& end, const QTextCharFormat& format) {
  blockRules_.push_back({QRegularExpression(start), QRegularExpression(end), format});
}

void TRuleHighlighter::highlightBlock(const QString& text) {
  // Word rules run in the order they were added, so a later format overwrites an earlier one on
  // shared characters, and the spans below overwrite both; an empty capture is skipped.
  for (const TRule& rule : wordRules_) {
    for (auto it = rule.Pattern.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      if (match.capturedLength(rule.Group) > 0)
        setFormat(match.capturedStart(rule.Group), match.capturedLength(rule.Group), rule.Format);
    }
  }

  // -1 means no block span is open at this line's end; only the two paths below that leave a span
  // open set another value.
  setCurrentBlockState(-1);
  qsizetype pos = 0;
  // A block span left open by the line before.
  const int open = previousBlockState();
  // Any state outside the rule indices, including -1 on the first line, counts as no open span.
  if (open >= 0 && open < static_cast<int>(blockRules_.size())) {
    const QRegularExpressionMatch end = blockRules_[open].End.match(text);
    if (!end.hasMatch()) {
      setFormat(0, text.length(), blockRules_[open].Format);
      setCurrentBlockState(open);
      return;
    }
    pos = end.capturedEnd();
    setFormat(0, pos, blockRules_[open].Format);
  }

  while (pos < text.length()) {
    // The earliest span from here; at the same place block spans come first,
    // then the line spans in the order they were added.
    qsizetype bestStart = -1;
    qsizetype bestEnd = -1;
    int bestBlock = -1;
    const QTextCharFormat* bestFormat = nullptr;
    // The strict < keeps the rule added first when two block starts tie.
    for (std::size_t i = 0; i < blockRules_.size(); ++i) {
      const QRegularExpressionMatch start = blockRules_[i].Start.match(text, pos);
      if (start.hasMatch() && (bestStart < 0 || start.capturedStart() < bestStart)) {
        bestStart = start.capturedStart();
        bestEnd = start.capturedEnd();
        bestBlock = static_cast<int>(i);
        bestFormat = &blockRules_[i].Format;
      }
    }
    for (const TRule& rule : spanRules_) {
      const QRegularExpressionMatch span = rule.Pattern.match(text, pos);
      // A zero-length match is ignored, because it would leave pos unchanged and the loop would
      // never end.
      if (span.hasMatch() && span.capturedLength() > 0 && (bestStart < 0 || span.capturedStart() < bestStart)) {
        bestStart = span.capturedStart();
        bestEnd = span.capturedEnd();
        bestBlock = -1;
        bestFormat = &rule.Format;
      }
    }
    // No more spans on this line: the rest keeps only its word-rule formats.
    if (bestStart < 0) break;
    if (bestBlock >= 0) {
      const QRegularExpressionMatch end = blockRules_[bestBlock].End.match(text, bestEnd);
      // An unclosed block span colours to the end of the line and hands its index on to the next
      // line.
      if (!end.hasMatch()) {
        setFormat(bestStart, text.length() - bestStart, *bestFormat);
        setCurrentBlockState(bestBlock);
        return;
      }
      bestEnd = end.capturedEnd();
    }
    // Scanning resumes after the span, so a comment mark inside a string that was already taken is
    // never read as a comment start.
    setFormat(bestStart, bestEnd - bestStart, *bestFormat);
    pos = bestEnd;
  }
}

// ------------------------------------------------------------ colourings

TJavaScriptHighlighter::TJavaScriptHighlighter(QTextDocument* document) : TRuleHighlighter(document) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  // WordsPattern adds word boundaries, so "in" alone is coloured but the "in" inside "index" is
  // not.
  AddWordRule(WordsPattern({"break", "case", "catch", "class", "const", "continue", "default", "delete", "do", "else",
                            "export", "false", "finally", "for", "function", "if", "import", "in", "instanceof",
                            "let", "new", "null", "return", "switch", "this", "throw", "true", "try", "typeof",
                            "undefined", "var", "void", "while"}),
              style.Keyword);
  AddWordRule(kNumberPattern, style.Number);
  // Braces, brackets, colons and commas.
  AddWordRule("[{}\\[\\]:,]", style.Symbol);
  // A member name is a string followed by a colon.
  AddSpanRule("\"(?:[^\"\\\\]|\\\\.)*\"(?=\\s*:)", style.Attribute);
  // The closing quote is optional, so an unterminated string colours to the end of the line; an
  // escaped quote such as \" stays inside the string.
  AddSpanRule("\"(?:[^\"\\\\]|\\\\.)*\"?", style.String);
  AddSpanRule("'(?:[^'\\\\]|\\\\.)*'?", style.String);
  // A line comment is itself a span, so "//" inside an earlier string is passed over.
  AddSpanRule("//.*", style.Comment);
  AddBlockRule("/\\*", "\\*/", style.Comment);
}

TXmlHighlighter::TXmlHighlighter(QTextDocument* document) : TRuleHighlighter(document) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  // Tag openings and closings with their names, such as "<item", "</item", "/>" and ">".
  AddWordRule("</?[\\w:.-]+|/?>", style.Name);
  // Processing-instruction marks such as "<?xml" and "?>" take the keyword format.
  AddWordRule("<\\?[\\w:.-]+|\\?>", style.Keyword);
  // Attributes and their values inside tags.
  AddWordRule("([\\w:.-]+)\\s*=\\s*(?:\"[^\"]*\"|'[^']*')", style.Attribute, 1);
  // The same attribute pattern again, but here group 1 is the value, quotes included, painted in
  // the string format.
  AddWordRule("[\\w:.-]+\\s*=\\s*(\"[^\"]*\"|'[^']*')", style.String, 1);
  // Entity references in named, decimal and hexadecimal form, e.g. "&amp;", "&#38;" and "&#x26;".
  AddWordRule("&(?:[A-Za-z]+|#\\d+|#x[0-9A-Fa-f]+);", style.Symbol);
  AddBlockRule("<!--", "-->", style.Comment);
  AddBlockRule("<!\\[CDATA\\[", "\\]\\]>", style.String);
}

TShellHighlighter::TShellHighlighter(QTextDocument* document) : TRuleHighlighter(document) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  AddWordRule(WordsPattern({"case", "do", "done", "elif", "else", "esac", "exec", "exit", "export", "fi", "for",
                            "function", "if", "in", "local", "return", "set", "shift", "then", "unset", "until",
                            "while"}),
              style.Keyword);
  AddWordRule(kNumberPattern, style.Number);
  // Variables: "${...}", a name such as "$HOME", or a single digit or special character such as
  // "$1", "$?" or "$$".
  AddWordRule("\\$(?:\\{[^}]*\\}|[A-Za-z_]\\w*|[0-9@#?*!$-])", style.Name);
  AddSpanRule("\"(?:[^\"\\\\]|\\\\.)*\"?", style.String);
  // Shell single quotes have no escapes, so a backslash does not keep the closing quote from
  // ending the string.
  AddSpanRule("'[^']*'?", style.String);
  // "#" starts a comment only at the start of a line or after whitespace, so "a#b" and "$#" are
  // not comments.
  AddSpanRule("(?:^|(?<=\\s))#.*", style.Comment);
}

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : TRuleHighlighter(document) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  // Keywords match in any letter case.
  AddWordRule(WordsPattern({"add", "all", "alter", "and", "as", "asc", "autoincrement", "begin", "between", "by",
                            "case", "cast", "check", "collate", "column", "commit", "constraint", "create", "cross",
                            "default", "delete", "desc", "distinct", "drop", "else", "end", "exists", "foreign",
                            "from", "full", "group", "having", "if", "in", "index", "inner", "insert", "into", "is",
                            "join", "key", "left", "like", "limit", "merge", "not", "null", "offset", "on", "or",
                            "order", "outer", "primary", "references", "replace", "right", "rollback", "select",
                            "set", "table", "then", "transaction", "trigger", "union", "unique", "update", "using",
                            "values", "view", "when", "where", "with"}),
              style.Keyword, 0, QRegularExpression::CaseInsensitiveOption);
  AddWordRule(kNumberPattern, style.Number);
  // A doubled quote stays inside the string: 'it''s' is one string.
  AddSpanRule("'(?:[^']|'')*'?", style.String);
  // Double-quoted and backquoted text are identifiers in SQL and take the attribute format.
  AddSpanRule("\"(?:[^\"]|\"\")*\"?", style.Attribute);
  AddSpanRule("`[^`]*`?", style.Attribute);
  AddSpanRule("--.*", style.Comment);
  AddBlockRule("/\\*", "\\*/", style.Comment);
}

TIniHighlighter::TIniHighlighter(QTextDocument* document) : TRuleHighlighter(document) {
  const TSyntaxStyle& style = TSyntaxStyle::Default();
  // A section header "[name]", matched only at the start of a line, after optional blanks.
  AddWordRule("^\\s*\\[[^\\]]*\\]", style.Name);
  // Group 1 is the key without surrounding blanks: in "  port = 80" only "port" is coloured; a
  // line whose first non-blank character is ";", "#" or "[" gives no key.
  AddWordRule("^\\s*([^=;#\\[\\s][^=]*?)\\s*(?==)", style.Attribute, 1);
  AddWordRule("=", style.Symbol);
  // Only whole-line comments; a ";" after a value is left uncoloured.
  AddSpanRule("^\\s*[;#].*", style.Comment);
}

// The highlighter is constructed on the document and colours it from then on; skNone, and any kind
// not listed, gives nullptr.
TRuleHighlighter* NewHighlighter(TSyntaxKind kind, QTextDocument* document) {
  switch (kind) {
    case TSyntaxKind::skNone:
      return nullptr;
    case TSyntaxKind::skJavaScript:
      return new TJavaScriptHighlighter(document);
    case TSyntaxKind::skXml:
      return new TXmlHighlighter(document);
    case TSyntaxKind::skShell:
      return new TShellHighlighter(document);
    case TSyntaxKind::skSql:
      return new TSqlHighlighter(document);
    case TSyntaxKind::skIni:
      return new TIniHighlighter(document);
  }
  return nullptr;
}

}  // namespace qb
