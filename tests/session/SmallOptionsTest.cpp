/*
 * Three small option types are checked against session files and the registry. The rows and misc
 * options are loaded from a written [Unload] section per case, saved to an "Again" section of the
 * same file, reloaded and compared with SameAs. The large-object options are checked for their
 * saved text, the values missing keys produce, Assign, and the folder and file names built from a
 * blob number. The recent-files list is checked for its ordering, its size limit and the values it
 * writes under its registry key.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/LobConvertOptions.h"
#include "session/RecentFiles.h"
#include "tests/common/TestEnv.h"

namespace qb {
namespace {

TEST(SmallOptions, RowsAndMiscKeys) {
  // Malformed numbers such as "x", "1.5" or "lots" read as the defaults: 0 for rows and 50 allowed
  // errors. The empty case shows that loading gives 50, although a fresh object holds 0. IsPart
  // ignores letter case, as "PART" shows.
  struct Case {
    const char* lines;
    const char* loadRowsType;
    long long loadRows;
    long long skipRows;
    long long errorsToAllow;
    const char* logFile;
    bool part;
  } cases[] = {
      {"", "", 0, 0, 50, "", false},
      {"LoadRowsType=Part\nLoadRows=3\nSkipRows=2\nErrorsToAllow=0\nLogFile=/tmp/run.log\n", "Part", 3, 2, 0,
       "/tmp/run.log", true},
      {"LoadRowsType=PART\nLoadRows=x\nSkipRows=1.5\nErrorsToAllow=lots\n", "PART", 0, 0, 50, "", true},
      {"LoadRowsType=All\nSkipRows=5\nErrorsToAllow=-1\n", "All", 0, 5, -1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // A fresh temporary folder per case keeps one case's file from leaking into the next.
    test::TTempDir dir;
    const std::string file = dir.File("rows.uld");
    test::WriteFile(file, std::string("[Unload]\n") + c.lines);
    TConvertRowsSelectOptions rows;
    rows.LoadFromFile(file, "Unload");
    EXPECT_EQ(rows.LoadRowsType, c.loadRowsType);
    EXPECT_EQ(rows.LoadRows, c.loadRows);
    EXPECT_EQ(rows.SkipRows, c.skipRows);
    EXPECT_EQ(rows.IsPart(), c.part);
    TConvertMiscOptions misc;
    misc.LoadFromFile(file, "Unload");
    EXPECT_EQ(misc.ErrorsToAllow, c.errorsToAllow);
    EXPECT_EQ(misc.LogFile, c.logFile);

    // Saved and loaded back the same.
    rows.SaveToFile(file, "Again");
    misc.SaveToFile(file, "Again");
    TConvertRowsSelectOptions rowsAgain;
    rowsAgain.LoadFromFile(file, "Again");
    TConvertMiscOptions miscAgain;
    miscAgain.LoadFromFile(file, "Again");
    EXPECT_TRUE(rowsAgain.SameAs(rows));
    EXPECT_TRUE(miscAgain.SameAs(misc));
  }
  // At creation everything is zero or empty.
  EXPECT_EQ(TConvertMiscOptions().ErrorsToAllow, 0);
  // Options that differ only in SkipRows are not the same, and SameAs against another options type
  // is false too.
  TConvertRowsSelectOptions a, b;
  b.SkipRows = 1;
  EXPECT_FALSE(a.SameAs(b));
  EXPECT_FALSE(a.SameAs(TConvertMiscOptions()));
}

TEST(SmallOptions, LargeObjectOptions) {
  test::TTempDir dir;
  const std::string file = dir.File("lob.uld");
  TBlobUnloadOptions fresh;
  // A fresh object exports CLOBs, yet loading from a section that lacks the keys leaves ExportClob
  // false, as the "Nothing" load below shows.
  EXPECT_TRUE(fresh.ExportClob);
  EXPECT_FALSE(fresh.ExportBlob);

  TBlobUnloadOptions options;
  options.ExportBlob = true;
  options.ToSeparateFile = true;
  options.FolderRoot = dir.File("lobs");
  options.FolderFileCount = 1000;
  options.SaveToFile(file, "Unload");
  // The keys are written in a fixed order, with CRLF line ends and true written as 1.
  EXPECT_EQ(test::ReadFile(file), "[Unload]\r\nExportBlob=1\r\nExportClob=1\r\nToSeparateFile=1\r\nFolderRoot=" +
                                      dir.File("lobs") + "\r\nFolderFileCount=1000\r\n");
  TBlobUnloadOptions loaded;
  loaded.LoadFromFile(file, "Unload");
  EXPECT_TRUE(loaded.SameAs(options));

  // Missing keys read false, empty and 1000.
  TBlobUnloadOptions empty;
  empty.LoadFromFile(file, "Nothing");
  EXPECT_FALSE(empty.ExportClob);
  EXPECT_EQ(empty.FolderFileCount, 1000);
  EXPECT_FALSE(empty.SameAs(options));
  empty.Assign(options);
  EXPECT_TRUE(empty.SameAs(options));
  TLobConvertOptions plain;
  plain.ExportClob = false;
  // Assigning the plain TLobConvertOptions changes ExportClob but leaves ToSeparateFile as the
  // earlier Assign set it.
  empty.Assign(plain);
  EXPECT_FALSE(empty.ExportClob);
  EXPECT_TRUE(empty.ToSeparateFile);

  // The folder is the blob number divided by FolderFileCount, and both folder and file are
  // zero-padded to eight digits: 1234/1000 gives folder 00000001 and file 00001234.
  EXPECT_EQ(options.GetBlobFileName(1234), dir.File("lobs") + "/00000001/00001234");
  EXPECT_EQ(options.GetBlobFileName(999), dir.File("lobs") + "/00000000/00000999");
  options.FolderFileCount = 0;  // counts as 1000
  // 2000/1000 gives folder 00000002.
  EXPECT_EQ(options.GetBlobFileName(2000), dir.File("lobs") + "/00000002/00002000");
  options.FolderFileCount = 10;
  // With 10 files per folder, 123456789/10 gives 12345678; a number wider than eight digits is not
  // cut.
  EXPECT_EQ(options.GetBlobFileName(123456789), dir.File("lobs") + "/12345678/123456789");
  // With FolderFileCount still 10, the folder for 1234 is 1234/10 = 123. A root that does not
  // exist makes EnsureBlobFolder throw instead of creating the missing levels.
  options.EnsureBlobFolder(1234);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("lobs") + "/00000123"));
  options.FolderRoot = dir.File("missing/deeper");
  EXPECT_THROW(options.EnsureBlobFolder(1), Exception);
  options.FolderRoot.clear();
  // An empty root falls back to the documents folder.
  EXPECT_EQ(options.GetBlobFileName(5), DocumentsFolder() + "/00000000/00000005");
}

TEST(SmallOptions, RecentFilesList) {
  test::TFakeUser user;
  const std::string key = TRecentFiles::KeyFor("SqlFileList");
  EXPECT_EQ(key, "Software\\Larkmoor\\Quillbarrow\\SqlFileList");
  TRecentFiles list(key, 3);
  EXPECT_TRUE(list.Items().empty());
  // New names go to the front, and a repeated name moves to the front instead of being added
  // twice. The list keeps at most 3 names and the empty name is ignored, so the sequence ends as
  // d, c, a.
  for (const char* name : {"/a.sql", "/b.sql", "/a.sql", "/c.sql", "/d.sql", ""}) list.Add(name);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/d.sql", "/c.sql", "/a.sql"}));
  TRegistry registry;
  // The entries are stored as values named 1 to 3, in list order.
  EXPECT_EQ(registry.GetValueNames(key), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(registry.ReadString(key, "3"), "/a.sql");

  // Removing an entry shifts the rest up, so the value named 3 disappears.
  list.Remove("/c.sql");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/d.sql", "/a.sql"}));
  EXPECT_FALSE(registry.ValueExists(key, "3"));
  // Another list object on the same key sees the same entries.
  EXPECT_EQ(TRecentFiles(key, 3).Items(), list.Items());
  list.Clear();
  EXPECT_TRUE(list.Items().empty());

  // A list without a key keeps nothing.
  TRecentFiles inert;
  inert.Add("/x");
  EXPECT_TRUE(inert.Items().empty());
}

}  // namespace
}  // namespace qb
