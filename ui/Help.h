#pragma once
// The user guide: HTML pages installed with the program, opened in the
// desktop's browser.

#include <QString>

class QWidget;

namespace qb {

// The folder of the user guide: "docs/help" beside the program or one level
// above it (a build folder inside the source tree), else
// "share/quillbarrow/help" beside the program's folder. Empty when none
// exists.
QString HelpFolder();

// Opens a page of the guide ("logon/sqlite_logon.html"); a page that is not
// installed is reported in a message box.
void OpenHelpTopic(QWidget* parent, const QString& topic);

// Opens a local file with the desktop's program for it; a missing file, or
// one the desktop cannot open, is reported in a message box.
void OpenWithDesktop(QWidget* parent, const QString& fileName);

}  // namespace qb
