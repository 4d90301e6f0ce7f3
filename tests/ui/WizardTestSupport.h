#pragma once
// What the wizard tests share: an offscreen application, a real SQLite
// database logged on as the source, the session object factory, answers to
// message boxes and prompts, and the save window replaced by one that saves
// to a chosen file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SqliteDBClasses.h"
#include "engine/EngineClasses.h"
#include "platform/Error.h"
#include "session/SessionObjectFactory.h"
#include "session/SessionSaver.h"
#include "session/TaskSession.h"
#include "source/DBConvertObjectFactory.h"
#include "source/DBSourceDatabase.h"
#include "tests/common/TestEnv.h"
#include "tests/db/DbTestSupport.h"
#include "ui/DataConvertView.h"
#include "ui/UIClasses.h"
#include "writer/WriterClasses.h"

namespace qb::test {

// Like the other window tests' application, it is never destroyed: a window
// still open when the process ends (the format dialog, made once and kept)
// would be freed after Qt's own globals.
inline QApplication& WizardApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The save window of the wizard, answering for the user: Yes or No to the
// question, and saving to the file the test chose.
class TTestSaveDialogs : public TSessionSaveDialogs {
public:
  TTestSaveDialogs() : previous_(SetSessionSaveDialogs(this)) {}
  ~TTestSaveDialogs() override { SetSessionSaveDialogs(previous_); }
  TTestSaveDialogs(const TTestSaveDialogs&) = delete;
  TTestSaveDialogs& operator=(const TTestSaveDialogs&) = delete;

  std::string SaveTo;
  bool Answer = false;
  std::vector<std::string> Questions;
  bool AskYesNo(const std::string& question) override {
    Questions.push_back(question);
    return Answer;
  }
  bool SaveInteractive(TTaskSession& session) override {
    if (SaveTo.empty()) return false;
    session.SaveToFile(SaveTo);
    return true;
  }

private:
  TSessionSaveDialogs* previous_;
};

// A source database made by the test and logged on.
class TWizardTestBase : public ::testing::Test {
protected:
  explicit TWizardTestBase(const std::string& sql) {
    WizardApp();
    RegisterSqliteDBClasses();
    RegisterWriterClasses();
    RegisterEngineClasses();
    InstallDateFormatDetectorFactory();
    RegisterUIClasses();
    database_ = dir_.File("shop.db");
    MakePlainDb(database_, sql);
    dbFactory_ = std::make_unique<TDBObjectFactory>("Sqlite");
    if (!dbFactory_->Logon().LogonFromParams({"sqlite_database=" + database_}))
      throw Exception("the test database did not open");
    convertFactory_.SetConnection(dbFactory_->Connection());
    sourceDatabase_ = std::make_unique<TDBSourceDatabase>(*dbFactory_, convertFactory_);
    previousDatabase_ = SetSourceDatabase(sourceDatabase_.get());
    previousMessages_ = SetPlainMessageHandler([this](const QString& text) { messages_.push_back(text.toStdString()); });
    previousPrompts_ = SetTextPromptHandler([this](const QString& caption, const QString& label, QString& text) {
      prompts_.push_back(caption.toStdString() + "/" + label.toStdString());
      if (promptAnswer_.empty()) return false;
      text = QString::fromStdString(promptAnswer_);
      return true;
    });
  }
  ~TWizardTestBase() override {
    SetTextPromptHandler(previousPrompts_);
    SetPlainMessageHandler(previousMessages_);
    SetSourceDatabase(previousDatabase_);
  }

public:
  template <class T>
  static T& Get(const QWidget& page, const char* name) {
    T* control = page.findChild<T*>(name);
    if (!control) throw Exception("no " + std::string(name) + " on " + page.objectName().toStdString());
    return *control;
  }
  static void Click(const QWidget& page, const char* name) { Get<QAbstractButton>(page, name).click(); }

protected:

  TTempDir dir_;
  std::string database_;
  std::unique_ptr<TDBObjectFactory> dbFactory_;
  TDBConvertObjectFactory convertFactory_;
  std::unique_ptr<TDBSourceDatabase> sourceDatabase_;
  TSourceDatabase* previousDatabase_ = nullptr;
  TPlainMessageHandler previousMessages_;
  TTextPromptHandler previousPrompts_;
  std::vector<std::string> messages_;
  std::vector<std::string> prompts_;
  std::string promptAnswer_;
  TDBExportSessionObjectFactory factory_;
  TTestSaveDialogs saveDialogs_;
};

}  // namespace qb::test
