#pragma once

namespace qb {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TDBConvertObjectFactory;

// The process-wide objects the application publishes for every layer to
// reach, absent (nullptr) while not created. The application object fills
// them at start-up and empties them when it frees what they point at; no
// other layer writes them.
struct TPublishedObjects {
  TConvertSessionObjectFactory* SessionObjectFactory = nullptr;
  TDBObjectFactory* SourceDBObjectFactory = nullptr;
  TDBObjectFactory* DestDBObjectFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertObjectFactory = nullptr;
  TDBConvertObjectFactory* DestConvertObjectFactory = nullptr;
  bool UseStandardDateTimeText = false;
};

// The one set of published objects, for the application to fill.
TPublishedObjects& PublishedObjects();

// Read access for the other layers.
TConvertSessionObjectFactory* SessionObjectFactory();
TDBObjectFactory* SourceDBObjectFactory();
TDBObjectFactory* DestDBObjectFactory();
TDBConvertObjectFactory* SourceConvertObjectFactory();
TDBConvertObjectFactory* DestConvertObjectFactory();
bool UseStandardDateTimeText();

}  // namespace qb
