#pragma once
// The substitutions of the SQL window before a script is sent: values given
// in DEFINE lines replace references written as "&&" + name, and the
// remaining "&name" references are parameters whose values the user types.

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace qb {

class TDefinedValuesParser {
public:
  // The script the parser works on (changed in place by ApplyDefinitions).
  void SetScript(QString* script) { script_ = script; }

  // Reads the definitions of every "DEFINE" line: in the text from "DEFINE"
  // to the end of its line, " =" and "= " become "=", the text is split into
  // words as a command line is (white space separates, double quotes group
  // and are removed), and every word after the first that holds "=" defines
  // the name before its first "=" as the text after it.
  void CollectDefinitions();
  // Replaces every "&&" + name whose name is defined (ignoring letter case)
  // by the defined value. A reference is the longest run of name characters
  // after "&&", so a definition of "tab" leaves "&&table" alone. The DEFINE
  // lines stay in the text.
  void ApplyDefinitions();
  // Asks the user for the value of a parameter: the input box "Set Value",
  // "Enter value for "name"". Cancel gives an empty value.
  QString AskValue(const QString& name) const;

  // The definitions read, name=value in order.
  const std::vector<std::pair<QString, QString>>& Definitions() const { return definitions_; }
  void SetPromptParent(QWidget* parent) { parent_ = parent; }

private:
  int IndexOfName(const QString& name) const;

  QString* script_ = nullptr;
  std::vector<std::pair<QString, QString>> definitions_;
  QWidget* parent_ = nullptr;
};

// The words of a command line: white space separates, a pair of double
// quotes groups (and is removed).
QStringList SplitCommandLine(const QString& text);

// The parameters of a script: every "&" (or "&&") directly followed by a
// name (letters, digits, "_"), outside string literals, quoted names and
// comments; each name once (letter case ignored), in order of appearance.
QStringList ScriptParameters(const QString& script);
// The script with every parameter reference replaced by the value of its
// name (looked up ignoring letter case); references outside `values` stay.
QString ApplyParameters(const QString& script, const std::vector<std::pair<QString, QString>>& values);

}  // namespace qb
