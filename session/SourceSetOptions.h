#pragma once
#include <memory>
#include <string>

#include "session/SchemaChoiceOptions.h"
#include "session/SourceOptions.h"

namespace qb {

class TConvertSessionObjectFactory;

// What is read for all items of a session: the source options of the source
// word, created by name through the session object factory.
class TSourceSetOptions : public TDataConvertModel {
public:
  TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceWord);

  virtual void SelectItem(int index) = 0;
  virtual int GetItemCount() const = 0;
  virtual std::string GetSetDescription() const = 0;
  // The destination name of a source item: the name unchanged.
  virtual std::string GetDestItemName(const std::string& sourceItemName) const { return sourceItemName; }

  const std::string& SourceWord() const { return sourceWord_; }
  // The current item's source options (the template of a several-tables set).
  TSourceOptions& CurrentSourceOptions() { return *sourceOptions_; }
  const TSourceOptions& CurrentSourceOptions() const { return *sourceOptions_; }

private:
  std::string sourceWord_;
  std::unique_ptr<TSourceOptions> sourceOptions_;
};

// One table or the query.
class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
  using TSourceSetOptions::TSourceSetOptions;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads the source options, then refreshes them (reads the sample).
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void SelectItem(int) override {}
  int GetItemCount() const override { return 1; }
  std::string GetSetDescription() const override;
};

// Several tables: the source options are the template pointed at each chosen
// table in turn.
class TNItemSourceSetOptions : public TSourceSetOptions {
public:
  // sourceWord is the base word ("Table"); setType "SetTypeNTo1" or "SetTypeNToN".
  TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, const std::string& sourceWord, std::string setType);

  // The choice, then the template.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The choice; the template (several-to-several sessions only when the file
  // holds "MapColumns="); then the template shows the first table.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Refresh() override;

  // Points the template at the chosen table; several-to-several sessions
  // without MapColumns export every column of each table.
  void SelectItem(int index) override;
  int GetItemCount() const override;
  std::string GetSetDescription() const override;
  std::string GetDestItemName(const std::string& sourceItemName) const override;

  const std::string& GetSetTypeWord() const { return setType_; }
  TSourceSetChoiceOptions& Choice() { return *choice_; }
  const TSourceSetChoiceOptions& Choice() const { return *choice_; }

private:
  std::string setType_;
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

}  // namespace qb
