#pragma once
#include <memory>
#include <string>
#include <vector>

#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TaskSession.h"

namespace qb {

class TConvertSessionObjectFactory;

// The six option models of one export, in fixed order (convert type, source
// set, destination set, item map, row selection, miscellaneous). The engine
// builds the convert item of each item from the current options of the sets.
class TConvertSession : public TTaskSession {
public:
  // Takes the kind; builds the sets and the item map of that kind through the
  // factory.
  TConvertSession(TConvertSessionObjectFactory& factory, std::unique_ptr<TConvertTypeOptions> convertType);
  ~TConvertSession() override;

  // Loads every model in order, refreshing each; a kind word the file does
  // not hold (or a format not chosen, "SelectFile") is taken from the file's
  // extension (ConvertType) or kept from the kind the session was built for.
  void LoadFromFile(const std::string& fileName) override;
  // True when every model is the same as its counterpart.
  bool SameAs(const TTaskSession& other) const override;
  // Writes every model into the section.
  void SaveModels(const std::string& fileName) override;
  // False once saved or loaded; otherwise true when no destination is chosen
  // or there is no item.
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> NewOfSameKind() const override;
  // "From : " + source description + "\r\n" + "To : " + destination description.
  std::string GetDescription() const override;

  // The number of items of the item map.
  int GetItemCount() const;
  // Points the sets at the item and logs every model's description at debug
  // level. Returns the item map's answer (the twentieth item of a
  // several-to-one session).
  bool PrepareItem(int index);
  // The current item's table (or "Data") and output file without its folder.
  std::string GetSourceItemName() const;
  std::string GetDestItemName() const;
  // What the run's log should say about the prepared item, or nothing.
  std::string GetItemNotice() const;
  // The name the prepared item's position of the rows added since the last
  // run is kept under: empty for a session of one table or query, the table
  // for a session of several tables.
  std::string IncrementalItemName() const;
  // Stores the positions of items (name, position) in the session's file,
  // all in one write (those keys written in place, the rest of the file as it
  // was, the file replaced whole or not at all), and then in the row
  // selection options. Raises when the session has no file or the file
  // cannot be written.
  void StoreIncrementalPositions(const std::vector<std::pair<std::string, std::string>>& positions);

  TConvertSessionObjectFactory& Factory() const { return factory_; }
  TConvertTypeOptions& ConvertTypeOptions() { return *convertType_; }
  const TConvertTypeOptions& ConvertTypeOptions() const { return *convertType_; }
  TSourceSetOptions& SourceSetOptions() { return *sourceSet_; }
  const TSourceSetOptions& SourceSetOptions() const { return *sourceSet_; }
  TDestSetOptions& DestSetOptions() { return *destSet_; }
  const TDestSetOptions& DestSetOptions() const { return *destSet_; }
  TItemMapOptions& ItemMapOptions() { return *itemMap_; }
  const TItemMapOptions& ItemMapOptions() const { return *itemMap_; }
  TConvertRowsSelectOptions& RowsSelectOptions() { return *rowsSelect_; }
  const TConvertRowsSelectOptions& RowsSelectOptions() const { return *rowsSelect_; }
  TConvertMiscOptions& MiscOptions() { return *misc_; }
  const TConvertMiscOptions& MiscOptions() const { return *misc_; }
  // The six models in order.
  const std::vector<TDataConvertModel*>& Models() const { return models_; }

private:
  TConvertSessionObjectFactory& factory_;
  std::unique_ptr<TConvertTypeOptions> convertType_;
  std::unique_ptr<TSourceSetOptions> sourceSet_;
  std::unique_ptr<TDestSetOptions> destSet_;
  std::unique_ptr<TItemMapOptions> itemMap_;
  std::unique_ptr<TConvertRowsSelectOptions> rowsSelect_;
  std::unique_ptr<TConvertMiscOptions> misc_;
  std::vector<TDataConvertModel*> models_;
};

}  // namespace qb
