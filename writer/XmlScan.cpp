/*
 * Static helpers for expat scanners: strip a namespace prefix and find an attribute value by local
 * name.
 */
#include "writer/XmlScan.h"

namespace qb {

std::string_view TXmlScan::LocalName(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

const char* TXmlScan::Attr(const char** attrs, std::string_view localName) {
  // expat passes attributes as a null-terminated array of name/value pairs, so i steps by two; the
  // first match wins.
  for (int i = 0; attrs[i]; i += 2)
    if (LocalName(attrs[i]) == localName) return attrs[i + 1];
  return nullptr;
}

}  // namespace qb
