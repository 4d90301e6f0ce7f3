/*
 * A function-local static holds the one TPublishedObjects, built on first use. Every reader goes
 * through it, so each returns nullptr or false until the application fills that field.
 */
#include "base/Published.h"

namespace qb {

TPublishedObjects& PublishedObjects() {
  static TPublishedObjects published;
  return published;
}

TConvertSessionObjectFactory* SessionObjectFactory() { return PublishedObjects().SessionObjectFactory; }
TDBObjectFactory* SourceDBObjectFactory() { return PublishedObjects().SourceDBObjectFactory; }
TDBObjectFactory* DestDBObjectFactory() { return PublishedObjects().DestDBObjectFactory; }
TDBConvertObjectFactory* SourceConvertObjectFactory() { return PublishedObjects().SourceConvertObjectFactory; }
TDBConvertObjectFactory* DestConvertObjectFactory() { return PublishedObjects().DestConvertObjectFactory; }
bool UseStandardDateTimeText() { return PublishedObjects().UseStandardDateTimeText; }

}  // namespace qb
