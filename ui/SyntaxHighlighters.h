#pragma once
// Syntax colouring of the text views: JavaScript (JSON files), XML, shell
// scripts, SQL and INI files. Each colouring is a set of patterns applied line
// by line; block comments (and XML comments and CDATA) may span lines.

#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <memory>
#include <vector>

class QTextDocument;

namespace qb {

enum class TSyntaxKind { skNone, skJavaScript, skXml, skShell, skSql, skIni };

// The colouring of a file by its extension, compared in lower case: ".xml"
// XML, ".json" JavaScript, ".sql" SQL, ".ini" INI, ".sh" and ".bat" shell;
// any other extension none.
TSyntaxKind SyntaxKindOfFile(const QString& fileName);
// "JavaScript", "XML", "Shell", "SQL", "INI" or "" for none.
QString SyntaxKindName(TSyntaxKind kind);

// The formats every colouring draws from.
struct TSyntaxStyle {
  QTextCharFormat Keyword;
  QTextCharFormat String;
  QTextCharFormat Number;
  QTextCharFormat Comment;
  QTextCharFormat Name;       // XML tags, INI sections, shell variables
  QTextCharFormat Attribute;  // XML attributes, INI keys, JSON member names
  QTextCharFormat Symbol;
  static const TSyntaxStyle& Default();
};

// A highlighter of patterns. Word rules (keywords, numbers, names) paint
// first; then the line is scanned from left to right for spans (strings, line
// comments, comments that may span lines), the earliest span winning, so a
// quote inside a comment or a comment mark inside a string stays what it is.
class TRuleHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TRuleHighlighter(QTextDocument* document);
  virtual TSyntaxKind Kind() const = 0;

protected:
  // Paints every match (or capture group `group`) of the pattern; later word
  // rules paint over earlier ones.
  void AddWordRule(const QString& pattern, const QTextCharFormat& format, int group = 0,
                   QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
  // A span that ends on its line (a string, a line comment). Of spans that
  // start at the same place the one added first wins.
  void AddSpanRule(const QString& pattern, const QTextCharFormat& format);
  // A span from `start` to `end` that may cover several lines.
  void AddBlockRule(const QString& start, const QString& end, const QTextCharFormat& format);
  void highlightBlock(const QString& text) override;

private:
  struct TRule {
    QRegularExpression Pattern;
    QTextCharFormat Format;
    int Group = 0;
  };
  struct TBlockRule {
    QRegularExpression Start;
    QRegularExpression End;
    QTextCharFormat Format;
  };
  std::vector<TRule> wordRules_;
  std::vector<TRule> spanRules_;
  std::vector<TBlockRule> blockRules_;
};

class TJavaScriptHighlighter : public TRuleHighlighter {
  Q_OBJECT
public:
  explicit TJavaScriptHighlighter(QTextDocument* document);
  TSyntaxKind Kind() const override { return TSyntaxKind::skJavaScript; }
};

class TXmlHighlighter : public TRuleHighlighter {
  Q_OBJECT
public:
  explicit TXmlHighlighter(QTextDocument* document);
  TSyntaxKind Kind() const override { return TSyntaxKind::skXml; }
};

class TShellHighlighter : public TRuleHighlighter {
  Q_OBJECT
public:
  explicit TShellHighlighter(QTextDocument* document);
  TSyntaxKind Kind() const override { return TSyntaxKind::skShell; }
};

class TSqlHighlighter : public TRuleHighlighter {
  Q_OBJECT
public:
  explicit TSqlHighlighter(QTextDocument* document);
  TSyntaxKind Kind() const override { return TSyntaxKind::skSql; }
};

class TIniHighlighter : public TRuleHighlighter {
  Q_OBJECT
public:
  explicit TIniHighlighter(QTextDocument* document);
  TSyntaxKind Kind() const override { return TSyntaxKind::skIni; }
};

// The colouring of a kind on the document (owned by the document); none for
// skNone.
TRuleHighlighter* NewHighlighter(TSyntaxKind kind, QTextDocument* document);

}  // namespace qb
