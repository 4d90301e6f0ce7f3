/*
 * Reads and edits INI files line by line, keeping each line's bytes, so that lines not touched go
 * back to disk exactly as they were. Impl holds the file as TLine records with the section or key
 * positions already parsed. Every call first runs Sync, which reloads only when the file's stat
 * identity has changed. Each edit runs Sync, then CheckWritable, then changes the lines, then
 * Changed, which rewrites the whole file atomically unless a BeginUpdate/EndUpdate pair defers it.
 * A UTF-8 byte-order mark is kept as it is. UTF-16 is edited as UTF-8 and written back as UTF-16.
 * Text that is not valid UTF-8 is decoded from the ANSI code page.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/Error.h"
#include "platform/Utf8.h"

namespace qb {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
// The index that the Find methods return for "not found".
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Other covers blank lines, lines that start with ';', a '[' with no ']', and text without '='.
enum class TLineKind { Other, Section, Key };

// One line of the file. `text` is its UTF-8 form; `raw` holds the bytes as
// they are in the file when the file is decoded from the ANSI code page (for a
// UTF-8 file the text is the bytes and raw stays empty).
struct TLine {
  std::string text;
  std::string raw;
  std::string eol;  // "\r\n", "\n", "\r" or "" for a last line without ending
  TLineKind kind = TLineKind::Other;
  std::size_t nameBegin = 0, nameLen = 0;    // section or key name in text
  std::size_t valueBegin = 0, valueLen = 0;  // trimmed value in text

  std::string_view Name() const { return std::string_view(text).substr(nameBegin, nameLen); }
  std::string_view Value() const { return std::string_view(text).substr(valueBegin, valueLen); }
  bool IsBlank() const { return Trim(text).empty(); }

  // For example, "  Port = '80' " gives a Key named "Port" with the value "'80'". A ';' after the
  // '=' belongs to the value, since only a ';' at the start marks a comment. The rfind takes the
  // last ']', so "[a]b]" names the section "a]b".
  void Parse() {
    kind = TLineKind::Other;
    const std::string_view t(text);
    const std::string_view s = TrimLeft(t);
    if (s.empty() || s[0] == ';') return;
    const std::size_t start = t.size() - s.size();
    if (s[0] == '[') {
      const std::size_t close = s.rfind(']');
      if (close == std::string_view::npos) return;
      const std::string_view inner = s.substr(1, close - 1);
      const std::string_view name = Trim(inner);
      kind = TLineKind::Section;
      nameBegin = static_cast<std::size_t>(name.data() - t.data());
      nameLen = name.size();
      return;
    }
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view name = TrimRight(s.substr(0, eq));
    const std::string_view value = Trim(s.substr(eq + 1));
    kind = TLineKind::Key;
    nameBegin = start;
    nameLen = name.size();
    // An empty value is placed at the end of text, so Value() gives an empty view inside text.
    valueBegin = value.empty() ? t.size() : static_cast<std::size_t>(value.data() - t.data());
    valueLen = value.size();
  }
};

// A value as the caller reads it: one pair of matching quotes removed.
std::string_view Unquote(std::string_view value) {
  // For example, 'x' and "x" both give x, while "x' and a lone " stay as they are.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// Integers are tried first, so "2" gives true and "0x0" gives false. The words are compared
// without case. On failure, value is left untouched.
bool ParseIniBool(std::string_view text, bool& value) {
  const std::string_view t = Trim(text);
  long long number;
  if (ParseIniInteger(t, number)) {
    value = number != 0;
    return true;
  }
  if (SameTextAscii(t, "true") || SameTextAscii(t, "yes")) {
    value = true;
    return true;
  }
  if (SameTextAscii(t, "false") || SameTextAscii(t, "no")) {
    value = false;
    return true;
  }
  return false;
}

// Accepts one sign, then hexadecimal after "0x", "0X" or "$". For example, "-$10" gives -16. A
// bare "0x" or "$" is read as decimal and fails. A second sign is refused, and so are surrounding
// blanks. The range is checked on the magnitude: "-9223372036854775808" is accepted,
// "9223372036854775808" is refused, and a larger value makes from_chars fail.
bool ParseIniInteger(std::string_view text, long long& value) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  unsigned long long magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  constexpr unsigned long long kMaxPositive = 9223372036854775807ULL;
  if (negative) {
    if (magnitude > kMaxPositive + 1) return false;
    // The most negative value is built directly, because negating 2^63 as a signed number would
    // overflow.
    value = magnitude == kMaxPositive + 1 ? static_cast<long long>(-kMaxPositive - 1)
                                          : -static_cast<long long>(magnitude);
  } else {
    if (magnitude > kMaxPositive) return false;
    value = static_cast<long long>(magnitude);
  }
  return true;
}

struct TIniFile::Impl {
  std::string fileName;
  std::string bom;
  std::vector<TLine> lines;
  // Lines then carry both raw and text, and Flush writes raw.
  bool ansi = false;
  // The iconv name of the file's UTF-16 form ("UTF-16LE", "UTF-16BE"), empty
  // for a file of bytes. Such a file is written back in its own form.
  std::string utf16;
  std::string eol = "\r\n";  // ending of lines this object adds

  // What was loaded: the file's identity on disk.
  bool loaded = false;
  // Also true for a file that is there but could not be read, so that readError is reported.
  bool exists = false;
  std::string readError;  // why an existing file could not be read
  // dev, ino, size and mtime are compared by SameIdentity to detect a change made by another
  // writer.
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  mode_t createMode = 0644;
  bool forceMode = false;
  // The nesting count of BeginUpdate; Flush waits until it is back at 0.
  int updateDepth = 0;
  // Set by Changed and cleared by Flush; while set, Sync leaves the lines alone.
  bool dirty = false;

  bool SameIdentity(const struct stat& st) const {
    return exists && st.st_dev == dev && st.st_ino == ino && st.st_size == size &&
           st.st_mtim.tv_sec == mtime.tv_sec && st.st_mtim.tv_nsec == mtime.tv_nsec;
  }

  void Remember(const struct stat& st) {
    exists = true;
    dev = st.st_dev;
    ino = st.st_ino;
    size = st.st_size;
    mtime = st.st_mtim;
  }

  void Clear() {
    bom.clear();
    lines.clear();
    ansi = false;
    utf16.clear();
    eol = "\r\n";
    exists = false;
    readError.clear();
  }

  // Brings the lines up to date with the file on disk. Pending changes of an
  // update are the newest state and are kept.
  void Sync() {
    if (loaded && dirty) return;
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) {
      const int err = errno;
      // A file already known to be absent, and still absent, has nothing to reload.
      if (loaded && !exists && readError.empty() && err == ENOENT) return;
      Clear();
      loaded = true;
      // A missing file or folder reads as empty, and writing creates it. Any other error is kept,
      // so reads still see nothing and writes are refused.
      if (err != ENOENT && err != ENOTDIR) readError = std::strerror(err);
      return;
    }
    if (loaded && SameIdentity(st)) return;
    Load();
  }

  void Load() {
    Clear();
    loaded = true;
    // Without waiting: a FIFO would block until a writer comes.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ENOENT) {
        // Any failure other than a missing file counts as a file that exists but cannot be read.
        exists = true;
        readError = std::strerror(errno);
      }
      return;
    }
    struct stat st{};
    std::string content;
    // A directory or device is refused; when errno holds nothing, the message of EISDIR is shown.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int err = ok ? 0 : (errno ? errno : EISDIR);
    if (ok) {
      content.reserve(static_cast<std::size_t>(st.st_size));
      char buf[65536];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
          // A read cut short by a signal is repeated.
          if (errno == EINTR) continue;
          ok = false;
          err = errno;
          break;
        }
        content.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    if (!ok) {
      exists = true;
      readError = std::strerror(err);
      return;
    }
    // The identity comes from the fstat of the same descriptor that was read, so it matches the
    // content just parsed.
    Remember(st);
    Parse(content);
  }

  void Parse(std::string_view content) {
    // UTF-16 with its byte-order mark (as some editors save "Unicode" text):
    // read as UTF-8, written back as UTF-16.
    std::string decoded;
    // The two-byte UTF-16 marks are checked first. decoded outlives content, which now views it.
    if (content.substr(0, 2) == kUtf16LeBom || content.substr(0, 2) == kUtf16BeBom) {
      bom = content.substr(0, 2);
      utf16 = bom == kUtf16LeBom ? "UTF-16LE" : "UTF-16BE";
      TCodeConverter(utf16, "UTF-8").Convert(content.substr(2), decoded);
      content = decoded;
    } else if (content.substr(0, kBom.size()) == kBom) {
      bom = kBom;
      content.remove_prefix(kBom.size());
    }
    // One invalid UTF-8 sequence anywhere makes the whole file ANSI.
    ansi = utf16.empty() && !IsValidUtf8(content);
    // A line ends with CR LF, LF or a bare CR; added lines end as the first
    // line of the file does.
    const std::size_t firstEnd = content.find_first_of("\r\n");
    if (firstEnd != std::string_view::npos)
      eol = content[firstEnd] == '\n' ? "\n" : content.substr(firstEnd + 1, 1) == "\n" ? "\r\n" : "\r";
    std::size_t pos = 0;
    // A final ending adds no empty line: "a\n" gives one line "a" ending in "\n". Empty content
    // gives no lines.
    while (pos < content.size()) {
      const std::size_t found = content.find_first_of("\r\n", pos);
      const std::size_t end = found == std::string_view::npos ? content.size() : found;
      TLine line;
      std::size_t next = content.size();
      if (found != std::string_view::npos) {
        // "\r\r\n" is read as a line ending in "\r", then an empty line ending in "\r\n".
        if (content[found] == '\r' && content.substr(found + 1, 1) == "\n") {
          line.eol = "\r\n";
          next = found + 2;
        } else {
          line.eol = content[found] == '\r' ? "\r" : "\n";
          next = found + 1;
        }
      }
      const std::string_view bytes = content.substr(pos, end - pos);
      if (ansi) {
        // The raw bytes are kept because converting back from UTF-8 may not give the same bytes
        // again.
        line.raw = bytes;
        line.text = AnsiToUtf8(bytes);
      } else {
        line.text = bytes;
      }
      line.Parse();
      lines.push_back(std::move(line));
      pos = next;
    }
  }

  void CheckWritable() const {
    // Writing would replace a file that could not be read with only the new lines.
    if (!readError.empty()) throw Exception("Cannot read \"" + fileName + "\": " + readError);
  }

  // A new line from UTF-8 text, stored in the file's encoding.
  TLine MakeLine(std::string_view text) const {
    TLine line;
    if (ansi) {
      // The text is converted there and back, so characters the code page lacks show as "?" in
      // text just as raw will write them.
      line.raw = Utf8ToAnsi(text);
      line.text = AnsiToUtf8(line.raw);
    } else {
      line.text = text;
    }
    line.eol = eol;
    line.Parse();
    return line;
  }

  // Inserts a line before index `at`; the line before it gets an ending when
  // it was the unterminated last line.
  void InsertLine(std::size_t at, std::string_view text) {
    // For example, in "[A]\nk=1" the line "k=1" gets the file's ending before a line is added
    // after it.
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), MakeLine(text));
  }

  // Names are compared without ASCII case, and the first match wins, so a later section of the
  // same name is never read or written to.
  std::size_t FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == TLineKind::Section && SameTextAscii(lines[i].Name(), name)) return i;
    return kNone;
  }

  // Returns the next header or lines.size(). Keys above the first header belong to no section and
  // are never found.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != TLineKind::Section) ++i;
    return i;
  }

  std::size_t FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i)
      if (lines[i].kind == TLineKind::Key && SameTextAscii(lines[i].Name(), key)) return i;
    return kNone;
  }

  const TLine* FindValue(std::string_view section, std::string_view key) {
    Sync();
    const std::size_t header = FindSection(Trim(section));
    if (header == kNone) return nullptr;
    const std::size_t at = FindKey(header, Trim(key));
    // The pointer is valid only until lines next changes.
    return at == kNone ? nullptr : &lines[at];
  }

  void Changed() {
    dirty = true;
    if (updateDepth == 0) Flush();
  }

  void Flush() {
    if (!dirty) return;
    // dirty is cleared before writing, so a failed write does not leave stale pending changes.
    dirty = false;
    std::size_t total = bom.size();
    for (const TLine& line : lines) total += (ansi ? line.raw.size() : line.text.size()) + line.eol.size();
    std::string content;
    content.reserve(total);
    if (utf16.empty()) content += bom;
    for (const TLine& line : lines) {
      content += ansi ? line.raw : line.text;
      content += line.eol;
    }
    if (!utf16.empty()) {
      std::string encoded = bom;
      // UTF-16 content is built as UTF-8 and then converted, with encoded starting with the
      // two-byte mark.
      TCodeConverter(std::string("UTF-8"), utf16).Convert(content, encoded);
      content = std::move(encoded);
    }
    try {
      WriteFileAtomically(fileName, content, createMode, forceMode);
    } catch (...) {
      // Pending edits are then dropped by the reload at the next Sync.
      loaded = false;  // the disk still holds the old content: read it again
      throw;
    }
    struct stat st{};
    // Remembering the identity after the write keeps the next Sync from reloading this object's
    // own write.
    if (::stat(fileName.c_str(), &st) == 0) {
      Remember(st);
      readError.clear();
    } else {
      loaded = false;
    }
  }
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {
  impl_->fileName = fileName_;
}

TIniFile::~TIniFile() = default;

void TIniFile::SetCreateMode(mode_t mode, bool forceOnExisting) {
  impl_->createMode = mode;
  impl_->forceMode = forceOnExisting;
}

void TIniFile::BeginUpdate() { ++impl_->updateDepth; }

void TIniFile::EndUpdate() {
  if (impl_->updateDepth == 0) return;
  // Extra EndUpdate calls are ignored; only the outermost one writes.
  if (--impl_->updateDepth == 0) impl_->Flush();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                 std::size_t maxChars) {
  const TLine* line = impl_->FindValue(section, key);
  // The value found and the default both go through Utf8Left with maxChars.
  return std::string(Utf8Left(line ? Unquote(line->Value()) : defaultValue, maxChars));
}

std::string TIniFile::ReadRawString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t maxChars) {
  const TLine* line = impl_->FindValue(section, key);
  // Unlike ReadString, any quotes stay in the result.
  return std::string(Utf8Left(line ? line->Value() : defaultValue, maxChars));
}

std::optional<std::string> TIniFile::FindString(std::string_view section, std::string_view key) {
  const TLine* line = impl_->FindValue(section, key);
  if (!line) return std::nullopt;
  // nullopt tells a missing key from an empty value.
  return std::string(Unquote(line->Value()));
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key, long long defaultValue) {
  const TLine* line = impl_->FindValue(section, key);
  long long value;
  // A value that is present but not a number, such as "1 2", gives the default. A quoted "12"
  // gives 12.
  return line && ParseIniInteger(Unquote(line->Value()), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) {
  const TLine* line = impl_->FindValue(section, key);
  bool value;
  return line && ParseIniBool(Unquote(line->Value()), value) ? value : defaultValue;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view sec = Trim(section), name = Trim(key);
  auto refuse = [&](const char* why) {
    throw Exception("Cannot write \"" + std::string(key) + "\" in [" + std::string(section) + "] of \"" +
                    fileName_ + "\": " + why);
  };
  // A line break would split the line. A '=' in the key would move where the name ends. A leading
  // '[' or ';' would read back as a section or a comment.
  if (sec.empty() || HasLineBreak(sec)) refuse("invalid section name");
  if (name.empty() || HasLineBreak(name) || name.find('=') != std::string_view::npos || name[0] == '[' ||
      name[0] == ';')
    refuse("invalid key name");
  if (HasLineBreak(value)) refuse("the value holds a line break");

  Impl& m = *impl_;
  m.Sync();
  m.CheckWritable();
  const std::size_t header = m.FindSection(sec);
  if (header == kNone) {
    // A new section goes at the end of the file, with its key right after it.
    m.InsertLine(m.lines.size(), "[" + std::string(sec) + "]");
    m.InsertLine(m.lines.size(), std::string(name) + "=" + std::string(value));
    m.Changed();
    return;
  }
  const std::size_t at = m.FindKey(header, name);
  if (at != kNone) {
    TLine& line = m.lines[at];
    // The key's spelling in the file is kept. The value is written as given, so ReadString of a
    // written "'x'" gives x.
    TLine replacement = m.MakeLine(std::string(line.Name()) + "=" + std::string(value));
    replacement.eol = line.eol;
    // An unchanged line leaves the file unwritten.
    if (replacement.text == line.text && replacement.raw == line.raw) return;
    line = std::move(replacement);
    m.Changed();
    return;
  }
  // The key goes after the section's last non-blank line, so blank lines that separate it from the
  // next section stay after it. For example, in "[A]\nx=1\n\n[B]" it follows "x=1".
  std::size_t last = header;
  const std::size_t end = m.SectionEnd(header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (!m.lines[i].IsBlank()) last = i;
  m.InsertLine(last + 1, std::string(name) + "=" + std::string(value));
  m.Changed();
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::CreateSection(std::string_view section) {
  const std::string_view sec = Trim(section);
  if (sec.empty() || HasLineBreak(sec))
    throw Exception("Cannot write [" + std::string(section) + "] in \"" + fileName_ + "\": invalid section name");
  Impl& m = *impl_;
  m.Sync();
  m.CheckWritable();
  // An existing section, in any letter case, is left alone.
  if (m.FindSection(sec) != kNone) return;
  m.InsertLine(m.lines.size(), "[" + std::string(sec) + "]");
  m.Changed();
}

std::vector<std::string> TIniFile::ReadSections() {
  Impl& m = *impl_;
  m.Sync();
  std::vector<std::string> names;
  for (const TLine& line : m.lines) {
    if (line.kind != TLineKind::Section) continue;
    bool seen = false;
    // Duplicates in any letter case are listed once, in file order, with their first spelling.
    for (const std::string& name : names) seen = seen || SameTextAscii(name, line.Name());
    if (!seen) names.emplace_back(line.Name());
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) {
  std::vector<std::string> keys;
  for (auto& [name, value] : ReadSectionValues(section)) keys.push_back(std::move(name));
  return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) {
  Impl& m = *impl_;
  m.Sync();
  std::vector<std::pair<std::string, std::string>> values;
  const std::size_t header = m.FindSection(Trim(section));
  if (header == kNone) return values;
  const std::size_t end = m.SectionEnd(header);
  // Only the first section of that name is read; values come without their quotes.
  for (std::size_t i = header + 1; i < end; ++i)
    if (m.lines[i].kind == TLineKind::Key)
      values.emplace_back(std::string(m.lines[i].Name()), std::string(Unquote(m.lines[i].Value())));
  return values;
}

bool TIniFile::SectionExists(std::string_view section) {
  impl_->Sync();
  return impl_->FindSection(Trim(section)) != kNone;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) {
  return impl_->FindValue(section, key) != nullptr;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Impl& m = *impl_;
  m.Sync();
  m.CheckWritable();
  const std::size_t header = m.FindSection(Trim(section));
  if (header == kNone) return;
  const std::size_t at = m.FindKey(header, Trim(key));
  if (at == kNone) return;
  // Only the first matching key goes; a second of the same name stays, as do comments.
  m.lines.erase(m.lines.begin() + static_cast<std::ptrdiff_t>(at));
  m.Changed();
}

void TIniFile::EraseSection(std::string_view section) {
  Impl& m = *impl_;
  m.Sync();
  m.CheckWritable();
  const std::string_view name = Trim(section);
  bool changed = false;
  // Each section of that name is removed, up to the next header, together with its comments and
  // blank lines.
  for (std::size_t header = m.FindSection(name); header != kNone; header = m.FindSection(name)) {
    m.lines.erase(m.lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m.lines.begin() + static_cast<std::ptrdiff_t>(m.SectionEnd(header)));
    changed = true;
  }
  if (changed) m.Changed();
}

bool TIniFile::Exists() const {
  struct stat st{};
  // Asks the disk directly, without Sync, so a directory of that name also counts.
  return ::stat(fileName_.c_str(), &st) == 0;
}

}  // namespace qb
