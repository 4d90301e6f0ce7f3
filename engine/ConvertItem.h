#pragma once

namespace qb {

class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

// One conversion item: one source written to one destination. The session
// points it at the current item's options before each item; none of them is
// owned.
class TConvertItem {
public:
  void SetMultiItems(bool value) { multiItems_ = value; }
  bool MultiItems() const { return multiItems_; }

  void SetSourceOptions(TSourceOptions* options) { sourceOptions_ = options; }
  TSourceOptions* SourceOptions() const { return sourceOptions_; }

  void SetDestOptions(TDestOptions* options) { destOptions_ = options; }
  TDestOptions* DestOptions() const { return destOptions_; }

  void SetRowsSelectOptions(TConvertRowsSelectOptions* options) { rowsSelectOptions_ = options; }
  TConvertRowsSelectOptions* RowsSelectOptions() const { return rowsSelectOptions_; }

  void SetMiscOptions(TConvertMiscOptions* options) { miscOptions_ = options; }
  TConvertMiscOptions* MiscOptions() const { return miscOptions_; }

private:
  TSourceOptions* sourceOptions_ = nullptr;
  TDestOptions* destOptions_ = nullptr;
  TConvertRowsSelectOptions* rowsSelectOptions_ = nullptr;
  TConvertMiscOptions* miscOptions_ = nullptr;
  bool multiItems_ = false;
};

}  // namespace qb
