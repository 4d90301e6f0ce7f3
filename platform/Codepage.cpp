#include "platform/Codepage.h"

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

// The bytes one "?" takes in an encoding, without a byte-order mark that the
// encoding may put in front: the difference between "??" and "?".
std::string QuestionMark(const std::string& encoding) {
  const std::string one = ConvertShort("UTF-8", encoding, "?");
  const std::string two = ConvertShort("UTF-8", encoding, "??");
  if (two.size() <= one.size()) return "?";
  return two.substr(one.size());
}

}  // namespace

const std::string& AnsiCodePage() { return AnsiName(); }

void SetAnsiCodePage(const std::string& name) {
  iconv_close(Open("UTF-8", name));  // throws for a code page iconv does not know
  AnsiName() = name;
}

struct TCodeConverter::Impl {
  std::string from, to;
  iconv_t cd = kNoHandle;
  // Made on the first bad input only.
  iconv_t probe = kNoHandle;  // from -> UTF-32LE, to measure one source character
  std::string question;       // "?" in the target encoding
  std::size_t unit = 0;       // bytes of one code unit of the source encoding

  ~Impl() {
    if (cd != kNoHandle) iconv_close(cd);
    if (probe != kNoHandle) iconv_close(probe);
  }

  // Bytes to skip at a sequence the main conversion refused: a whole character
  // when it is valid but the target lacks it, else one code unit.
  std::size_t BadLength(char* at, std::size_t left) {
    if (probe == kNoHandle) {
      probe = Open(from, "UTF-32LE");
      question = QuestionMark(to);
      unit = std::max<std::size_t>(1, QuestionMark(from).size());
    }
    iconv(probe, nullptr, nullptr, nullptr, nullptr);
    char buf[4];
    char* out = buf;
    std::size_t outLeft = sizeof buf;
    char* in = at;
    std::size_t inLeft = left;
    iconv(probe, &in, &inLeft, &out, &outLeft);
    const std::size_t used = static_cast<std::size_t>(in - at);
    return used > 0 ? used : std::min(unit, left);
  }
};

TCodeConverter::TCodeConverter(const std::string& from, const std::string& to) : impl_(std::make_unique<Impl>()) {
  impl_->from = from;
  impl_->to = to;
  impl_->cd = Open(from, to);
}

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::Convert(std::string_view in, std::string& out) {
  Impl& m = *impl_;
  iconv(m.cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t used = out.size();
  out.resize(used + in.size() + in.size() / 2 + 16);
  for (;;) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const bool flushing = inLeft == 0;
    const std::size_t rc = flushing ? iconv(m.cd, nullptr, nullptr, &outPtr, &outLeft)
                                    : iconv(m.cd, &inPtr, &inLeft, &outPtr, &outLeft);
    used = static_cast<std::size_t>(outPtr - out.data());
    if (rc != kFailed) {
      if (flushing) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ || errno == EINVAL) {
      const std::size_t skip = m.BadLength(inPtr, inLeft);
      inPtr += skip;
      inLeft -= skip;
      if (out.size() - used < m.question.size()) out.resize(out.size() * 2 + m.question.size());
      std::memcpy(out.data() + used, m.question.data(), m.question.size());
      used += m.question.size();
    } else {
      out.resize(used);
      throw Exception("Cannot convert text from \"" + m.from + "\" to \"" + m.to + "\": " + std::strerror(errno));
    }
  }
  out.resize(used);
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
