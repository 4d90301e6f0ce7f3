#include "platform/Codepage.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/Error.h"

namespace qb {

namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
const std::size_t kFailed = static_cast<std::size_t>(-1);

std::string& AnsiName() {
  static std::string name = "CP1252";
  return name;
}

iconv_t Open(const std::string& from, const std::string& to) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNoHandle)
    throw Exception("Cannot convert text from \"" + from + "\" to \"" + to + "\": " + std::strerror(errno));
  return cd;
}

// One-shot conversion of a short, valid text; empty when it fails.
std::string ConvertShort(const std::string& from, const std::string& to, std::string_view text) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNoHandle) return {};
  char buf[64];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* out = buf;
  std::size_t outLeft = sizeof buf;
  const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != kFailed && inLeft == 0 &&
                  iconv(cd, nullptr, nullptr, &out, &outLeft) != kFailed;
  iconv_close(cd);
  return ok ? std::string(buf, static_cast<std::size_t>(out - buf)) : std::string();
}

// Bytes of one code unit of an encoding (1, 2 or 4): what a second "?" adds,
// so that a byte-order mark the encoding puts in front does not count.
std::size_t CodeUnitSize(const std::string& encoding) {
  const std::size_t one = ConvertShort("UTF-8", encoding, "?").size();
  const std::size_t two = ConvertShort("UTF-8", encoding, "??").size();
  return two > one ? two - one : 1;
}

}  // namespace

const std::string& AnsiCodePage() { return AnsiName(); }

void SetAnsiCodePage(const std::string& name) {
  iconv_close(Open("UTF-8", name));  // throws for a code page iconv does not know
  // Files of an ANSI code page are read line by line and key by key on their
  // bytes: a code page that writes the ASCII characters in other bytes
  // (UTF-16, EBCDIC, UTF-7) would turn them into nonsense.
  for (int first = 0; first < 128; first += 16) {
    std::string ascii;
    for (int c = first; c < first + 16; ++c) ascii += static_cast<char>(c);
    if (ConvertShort("UTF-8", name, ascii) != ascii)
      throw Exception("The code page \"" + name + "\" is no ANSI code page: it does not keep the ASCII characters as they are");
  }
  AnsiName() = name;
}

// The conversion runs in two steps through the C library's own wide
// characters (UCS-4): the first step meets only invalid input and the second
// only characters the target lacks, each at the exact place, so a "?" costs
// no more than the character it replaces. (A direct conversion would make the
// C library convert a whole internal buffer again at every refused character.)
struct TCodeConverter::Impl {
  static constexpr std::size_t kChunk = 1 << 16;  // bytes of wide characters per step

  std::string from, to;
  iconv_t decode = kNoHandle;  // from -> wide characters
  iconv_t encode = kNoHandle;  // wide characters -> to
  std::size_t unit = 0;        // bytes of one code unit of the source, known on first bad input
  std::string wide;            // buffer between the steps

  ~Impl() {
    if (decode != kNoHandle) iconv_close(decode);
    if (encode != kNoHandle) iconv_close(encode);
  }

  [[noreturn]] void Fail(int err) const {
    throw Exception("Cannot convert text from \"" + from + "\" to \"" + to + "\": " + std::strerror(err));
  }

  // Encodes `wide[0, size)` and appends to out[used...], growing out.
  void Encode(std::size_t size, std::string& out, std::size_t& used, bool flush) {
    char* in = wide.data();
    std::size_t inLeft = size;
    for (;;) {
      if (out.size() - used < 16) out.resize(out.size() * 2 + 64);
      char* outPtr = out.data() + used;
      std::size_t outLeft = out.size() - used;
      const bool flushing = inLeft == 0;
      if (flushing && !flush) return;
      const std::size_t rc = flushing ? iconv(encode, nullptr, nullptr, &outPtr, &outLeft)
                                      : iconv(encode, &in, &inLeft, &outPtr, &outLeft);
      used = static_cast<std::size_t>(outPtr - out.data());
      if (rc != kFailed) {
        if (flushing) return;
        continue;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2 + 64);
      } else if (errno == EILSEQ || errno == EINVAL) {
        // A character the target lacks: "?" in its place.
        const std::size_t skip = std::min<std::size_t>(sizeof(char32_t), inLeft);
        in += skip;
        inLeft -= skip;
        char32_t question = U'?';
        char* q = reinterpret_cast<char*>(&question);
        std::size_t qLeft = sizeof question;
        outPtr = out.data() + used;
        outLeft = out.size() - used;
        if (iconv(encode, &q, &qLeft, &outPtr, &outLeft) != kFailed) used = static_cast<std::size_t>(outPtr - out.data());
      } else {
        Fail(errno);
      }
    }
  }
};

TCodeConverter::TCodeConverter(const std::string& from, const std::string& to) : impl_(std::make_unique<Impl>()) {
  impl_->from = from;
  impl_->to = to;
  impl_->decode = Open(from, "WCHAR_T");
  impl_->encode = Open("WCHAR_T", to);
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::Convert(std::string_view in, std::string& out) {
  Impl& m = *impl_;
  iconv(m.decode, nullptr, nullptr, nullptr, nullptr);
  iconv(m.encode, nullptr, nullptr, nullptr, nullptr);
  m.wide.resize(std::min(Impl::kChunk, (in.size() + 4) * sizeof(char32_t)));
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t used = out.size();
  out.resize(used + in.size() + in.size() / 2 + 16);
  for (;;) {
    char* widePtr = m.wide.data();
    std::size_t wideLeft = m.wide.size();
    while (inLeft > 0) {
      if (iconv(m.decode, &inPtr, &inLeft, &widePtr, &wideLeft) != kFailed) continue;
      if (errno == E2BIG) break;
      if (errno != EILSEQ && errno != EINVAL) m.Fail(errno);
      if (wideLeft < sizeof(char32_t)) break;
      // Invalid input: "?" for one code unit.
      if (m.unit == 0) m.unit = CodeUnitSize(m.from);
      const std::size_t skip = std::min(m.unit, inLeft);
      inPtr += skip;
      inLeft -= skip;
      const char32_t question = U'?';
      std::memcpy(widePtr, &question, sizeof question);
      widePtr += sizeof question;
      wideLeft -= sizeof question;
    }
    if (widePtr == m.wide.data() && inLeft > 0) {  // not even one character fitted
      m.wide.resize(m.wide.size() * 2);
      continue;
    }
    const bool done = inLeft == 0;
    if (done) iconv(m.decode, nullptr, nullptr, &widePtr, &wideLeft);
    m.Encode(static_cast<std::size_t>(widePtr - m.wide.data()), out, used, done);
    if (done) break;
  }
  out.resize(used);
}

TCodePageProbe::TCodePageProbe(const std::string& codePage)
    : codePage_(codePage), converter_(std::make_unique<TCodeConverter>("UTF-8", codePage)) {}

TCodePageProbe::~TCodePageProbe() = default;

bool TCodePageProbe::Has(char32_t c) {
  if (c < 0x80) return true;
  const auto known = known_.find(c);
  if (known != known_.end()) return known->second;
  utf8_.clear();
  AppendUtf8(utf8_, c);
  probe_.clear();
  converter_->Convert(utf8_, probe_);
  // The converter writes "?" for a character the code page lacks.
  const bool has = probe_ != "?";
  known_.emplace(c, has);
  return has;
}

namespace {

TCodeConverter& AnsiConverter(bool toAnsi) {
  struct TCached {
    std::string codePage;
    std::unique_ptr<TCodeConverter> converter;
  };
  static thread_local TCached cache[2];
  TCached& c = cache[toAnsi ? 1 : 0];
  if (!c.converter || c.codePage != AnsiCodePage()) {
    c.converter = toAnsi ? std::make_unique<TCodeConverter>("UTF-8", AnsiCodePage())
                         : std::make_unique<TCodeConverter>(AnsiCodePage(), "UTF-8");
    c.codePage = AnsiCodePage();
  }
  return *c.converter;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  AnsiConverter(true).Convert(utf8, out);
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  AnsiConverter(false).Convert(ansi, out);
  return out;
}

}  // namespace qb
