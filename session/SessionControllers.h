#pragma once
#include <string>

#include "session/DataConvertController.h"

namespace qb {

class TConvertSession;
class TDestOptions;
class TSourceSetOptions;

// The controller families the session view configuration talks to, with
// the operations they add after the six of every controller, in slot order.
// The concrete controllers of the pages derive from them.

// The controller of one source (a table, a query, or the origin inside the
// data-showing controller).
class TSourceController : public TDataConvertController {
public:
  // Gives "SetType1To1" until told otherwise.
  virtual void SetSetType(const std::string& setTypeWord) { setType_ = setTypeWord; }
  // Makes the item current and shows it.
  virtual void SelectItem(const std::string& itemName) = 0;

  const std::string& SetTypeWord() const { return setType_; }

private:
  std::string setType_ = "SetType1To1";
};

// The controller of the source area: the source-set options.
class TSourceSetController : public TDataConvertController {
public:
  // Keeps the source word the factory made it for.
  void Configure(const TSessionPartArgs& args) override { sourceWord_ = args.Word; }
  const std::string& SourceWord() const { return sourceWord_; }

private:
  std::string sourceWord_;
};

// The controller of the destination area: the destination-set options.
class TDestSetController : public TDataConvertController {
public:
  // The session's source set, whose current source options name the
  // destination (not owned).
  virtual void SetSourceSet(TSourceSetOptions& sourceSet) = 0;
  // The source side changed.
  virtual void SourceChanged() = 0;
  // Shows the written file.
  virtual void ViewDestination() = 0;
};

// The controller of the item map.
class TItemMapController : public TDataConvertController {
public:
  virtual void SourceChanged() = 0;
  virtual void DestChanged() = 0;
  virtual void AfterExecute() = 0;
};

// The item map of the kinds without a map page: does nothing.
class TNullItemMapController : public TItemMapController {
public:
  void SourceChanged() override {}
  void DestChanged() override {}
  void AfterExecute() override {}
};

// The controller of the column map; its model is the current item's source
// options.
class TFieldMapController : public TDataConvertController {
public:
  // The date format proposed for a column.
  virtual std::string DetectDateFormat(const std::string& columnName, int columnPosition) = 0;
  virtual void RebuildRows() = 0;
  virtual void AfterRebuildRows() = 0;
  // The current item's destination options (not owned).
  virtual void SetDestOptions(TDestOptions& destOptions) = 0;
  virtual void SourceChanged() = 0;
  virtual void DestChanged() = 0;
};

// The controller of a data preview; its model is the current item's source
// options.
class TPreviewController : public TDataConvertController {
public:
  // The current item's destination options (not owned), for the preview grid.
  virtual void SetDestOptions(TDestOptions& destOptions) = 0;
  virtual void SourceChanged() = 0;
  virtual void FieldMapChanged() = 0;
};

// The preview of the file exports: there is none.
class TNullPreviewController : public TPreviewController {
public:
  void SetDestOptions(TDestOptions&) override {}
  void SourceChanged() override {}
  void FieldMapChanged() override {}
};

// The controller of the execution page: runs the session. The engine's
// TConvertSessionExecuteController does it through the session executor; the
// view configuration knows it by this family.
class TSessionExecuteController : public TDataConvertController {
public:
  // The session it runs (not owned).
  virtual void SetSession(TConvertSession& session) { session_ = &session; }
  // Runs the session; true when the run completed.
  virtual bool Execute() = 0;
  // Asks the running session to stop before its next record.
  virtual void Stop() = 0;

  TConvertSession* Session() const { return session_; }

private:
  TConvertSession* session_ = nullptr;
};

}  // namespace qb
