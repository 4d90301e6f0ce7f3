#pragma once
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/FolderContainOptions.h"

namespace qb {

class TConvertSessionObjectFactory;

// What is written for all items of a session: the destination options of the
// destination word, created through the session object factory.
class TDestSetOptions : public TDataConvertModel {
public:
  TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destWord);

  // Configures the destination options for the item pair.
  virtual void ApplyItem(const TItemPair& pair) = 0;
  virtual std::string GetSetDescription() const = 0;

  const std::string& DestWord() const { return destWord_; }
  TDestOptions& CurrentDestOptions() { return *destOptions_; }
  const TDestOptions& CurrentDestOptions() const { return *destOptions_; }

private:
  std::string destWord_;
  std::unique_ptr<TDestOptions> destOptions_;
};

// One output file.
class T1ItemDestSetOptions : public TDestSetOptions {
public:
  using TDestSetOptions::TDestSetOptions;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads the destination options, then refreshes them.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void ApplyItem(const TItemPair&) override {}
  std::string GetSetDescription() const override;
};

// One file per table, in the folder of the frame.
class TNItemDestSetOptions : public TDestSetOptions {
public:
  // destWord is the base word ("Xml" of "XmlSet").
  TNItemDestSetOptions(TConvertSessionObjectFactory& factory, const std::string& destWord);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Refresh() override;

  // The frame points the destination options at the item's file; then they
  // are refreshed.
  void ApplyItem(const TItemPair& pair) override;
  // The frame's folder.
  std::string GetSetDescription() const override;

  TDestSetContainOptions& Frame() { return *frame_; }
  const TDestSetContainOptions& Frame() const { return *frame_; }

private:
  std::unique_ptr<TDestSetContainOptions> frame_;
};

}  // namespace qb
