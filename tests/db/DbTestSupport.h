#pragma once
// Fixtures shared by the database tests: plain databases made through the
// layer itself, encrypted ones made with the sqlcipher shell.

#include <gtest/gtest.h>

#include <string>

#include "db/UniConnection.h"
#include "tests/common/TestEnv.h"

namespace qb::test {

// Creates a plain database at `path` and runs `sql` in it.
inline void MakePlainDb(const std::string& path, const std::string& sql) {
  TUniConnection c;
  c.SetDatabase(path);
  c.SpecificOptions().SetValue("ForceCreateDatabase", "True");
  c.Connect();
  c.ExecSQL(sql);
}

// Text as an SQL literal for a shell script.
inline std::string Literal(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  return out + "'";
}

// Creates an encrypted database with the sqlcipher shell: the key, then the
// `settings` statements (scheme pragmas), then `sql`.
inline void MakeCipherDb(const TTempDir& dir, const std::string& path, const std::string& password,
                         const std::string& settings, const std::string& sql) {
  const std::string script = dir.File("make-cipher.sql");
  WriteFile(script, "PRAGMA key = " + Literal(password) + ";\n" + settings + "\n" + sql + "\n");
  std::string output;
  const int status = RunCommand("sqlcipher '" + path + "' < '" + script + "'", &output);
  ASSERT_EQ(status, 0) << output;
  ASSERT_TRUE(output.find("Error") == std::string::npos) << output;
}

// Runs `sql` in the sqlcipher shell on an encrypted database; returns the output.
inline std::string CipherShell(const TTempDir& dir, const std::string& path, const std::string& password,
                               const std::string& settings, const std::string& sql) {
  const std::string script = dir.File("read-cipher.sql");
  WriteFile(script, "PRAGMA key = " + Literal(password) + ";\n" + settings + "\n" + sql + "\n");
  std::string output;
  RunCommand("sqlcipher '" + path + "' < '" + script + "'", &output);
  return output;
}

}  // namespace qb::test
