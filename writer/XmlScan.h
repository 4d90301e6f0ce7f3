#pragma once
#include <expat.h>

#include <string>
#include <string_view>

#include "platform/Error.h"

namespace qb {

// An expat parser without namespace processing; derived classes handle the
// elements by their qualified names.
class TXmlScan {
public:
  // The name without its namespace prefix ("x:sheet" gives "sheet").
  static std::string_view LocalName(std::string_view qname);
  // The value of the attribute of that local name, or nullptr.
  static const char* Attr(const char** attrs, std::string_view localName);

  TXmlScan() : parser_(XML_ParserCreate("UTF-8")) {
    if (!parser_) throw Exception("Cannot create an XML parser");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_, [](void* self, const char* name, const char** attrs) { static_cast<TXmlScan*>(self)->Start(name, attrs); },
        [](void* self, const char* name) { static_cast<TXmlScan*>(self)->End(name); });
    XML_SetCharacterDataHandler(parser_, [](void* self, const char* text, int length) {
      static_cast<TXmlScan*>(self)->Text(std::string_view(text, static_cast<std::size_t>(length)));
    });
  }
  virtual ~TXmlScan() { XML_ParserFree(parser_); }
  TXmlScan(const TXmlScan&) = delete;
  TXmlScan& operator=(const TXmlScan&) = delete;

  // Returns false once the scan was stopped.
  bool Feed(std::string_view data, bool final, const std::string& partName) {
    if (XML_Parse(parser_, data.data(), static_cast<int>(data.size()), final) == XML_STATUS_ERROR) {
      if (XML_GetErrorCode(parser_) == XML_ERROR_ABORTED) return false;
      throw Exception("Bad XML in part " + partName + ": " + XML_ErrorString(XML_GetErrorCode(parser_)));
    }
    return true;
  }

protected:
  virtual void Start(std::string_view name, const char** attrs) = 0;
  virtual void End(std::string_view name) { (void)name; }
  virtual void Text(std::string_view text) { (void)text; }
  void Stop() { XML_StopParser(parser_, XML_FALSE); }
  long long ByteIndex() const { return XML_GetCurrentByteIndex(parser_); }
  int ByteCount() const { return XML_GetCurrentByteCount(parser_); }

private:
  XML_Parser parser_;
};

}  // namespace qb
