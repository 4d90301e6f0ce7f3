// The INI layer on a file of any content: a session file, "config.ini" and
// the registry store are such files, written by hand or by other programs.
//
// Input: the file's bytes. The target reads every section and key, writes
// into the file (which must then read back what was written and keep the
// rest), reads it as the registry store, and loads it as "config.ini".

#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "base/Settings.h"
#include "base/SessionFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"

using namespace qb;
using namespace qb::fuzz;

namespace {

void ReadEverything(TIniFile& ini) {
  for (const std::string& section : ini.ReadSections()) {
    FuzzCheck(ini.SectionExists(section), section);
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
      FuzzCheck(ini.ValueExists(section, key), key);
      // The first key of the name wins, so only its value is known here.
      (void)ini.ReadString(section, key, "");
      (void)ini.ReadRawString(section, key, "", 8);
      (void)ini.ReadInteger(section, key, 0);
      (void)ini.ReadBool(section, key, false);
      (void)value;
    }
  }
}

void WriteAndReadBack(TIniFile& ini, const std::string& section, const std::string& key, const std::string& value) {
  ini.WriteString(section, key, value);
  FuzzCheck(ini.ReadString(section, key, "\x01missing", 1 << 20) == value, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The last input's "config.ini" chose the ANSI code page: each input starts
  // from the default.
  SetAnsiCodePage("CP1252");
  const std::string path = WorkFile("fuzz.ini");
  WriteWorkFile(path, input);

  Refusable([&] {
    TIniFile ini(path);
    ReadEverything(ini);
    const std::vector<std::string> sections = ini.ReadSections();
    // A key added to an existing section and to a new one, and one replaced.
    if (!sections.empty()) {
      const std::string& first = sections.front();
      if (!Trim(first).empty() && first.find_first_of("\r\n") == std::string::npos) {
        WriteAndReadBack(ini, first, "FuzzAdded", "added value");
        const auto keys = ini.ReadSection(first);
        for (const std::string& key : keys) {
          const std::string_view name = Trim(key);
          if (name.empty() || name.front() == '[' || name.front() == ';') continue;
          WriteAndReadBack(ini, first, key, "replaced");
          break;
        }
        ini.DeleteKey(first, "FuzzAdded");
        FuzzCheck(!ini.ValueExists(first, "FuzzAdded") || ini.ReadString(first, "FuzzAdded", "") != "added value",
                  first);
      }
    }
    WriteAndReadBack(ini, "Fuzz New Section", "Key", "value");
    // A second object on the file sees the same sections. (Not in a file
    // read in the ANSI code page: once a write took out its last byte that is
    // no UTF-8, the file reads as UTF-8, and a byte sequence of it that is
    // UTF-8 then reads differently.)
    if (IsValidUtf8(input)) {
      TIniFile again(path);
      FuzzCheck(again.ReadSections() == ini.ReadSections(), "sections after a reload");
    }
    if (!sections.empty()) ini.EraseSection(sections.back());
    ReadEverything(ini);
  });

  // The same bytes as a session file.
  WriteWorkFile(path, input);
  Refusable([&] {
    TSessionFile session(path);
    for (const std::string& section : session.Ini().ReadSections())
      for (const std::string& key : session.Ini().ReadSection(section)) {
        (void)session.ReadText(section, key);
        (void)session.ReadList(section, key);
        (void)session.ReadStringOr(section, key, {"Older"});
        Refusable([&] { (void)StrToBool(session.ReadString(section, key)); });
      }
  });

  // The same bytes as the registry store: any value written reads back as it
  // was written, in a store of UTF-8 text.
  WriteWorkFile(path, input);
  Refusable([&] {
    TRegistry registry(path);
    for (const std::string& key : registry.GetKeyNames(""))
      for (const std::string& name : registry.GetValueNames(key)) (void)registry.ReadString(key, name);
    (void)RegistryTextToBool(input);
    if (IsValidUtf8(input)) {
      const std::string value(input.substr(0, 200));
      registry.WriteString("Software\\Fuzz", "Value", value);
      const std::optional<std::string> back = registry.ReadString("Software\\Fuzz", "Value");
      FuzzCheck(back && *back == value, "registry value read back");
    }
  });

  // The same bytes as "config.ini".
  const std::string config = ConfigIniFile();
  static const bool folder = [&] {
    const std::size_t slash = config.rfind('/');
    std::string dir = config.substr(0, slash);
    std::string made;
    for (std::string_view part : Split(dir, "/")) {
      made += std::string(part) + "/";
      ::mkdir(made.c_str(), 0700);
    }
    return true;
  }();
  (void)folder;
  WriteWorkFile(config, input);
  Refusable([&] {
    LoadProgramSettings();
    const TProgramSettings& settings = ProgramSettings();
    FuzzCheck(settings.ReadBuffer >= 1 && settings.ReadBuffer <= 65535, std::to_string(settings.ReadBuffer));
    FuzzCheck(settings.BusyTimeout >= 0, std::to_string(settings.BusyTimeout));
  });
  return 0;
}
