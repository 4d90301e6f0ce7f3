#pragma once
#include <memory>

#include "session/SessionParts.h"

namespace qb {

// A page window whose controls the packages find by their names. Only the
// window layer knows what a page is and defines this class; the core hands
// pages on by reference and never looks inside.
class TUIPage;

// Finds the controls of one area of a page by their names and hands them out
// to the area's view. A required control that the page lacks stops the
// binding with "Can not find '" + name + "' in '" + page name + "'"; an
// optional one leaves the package without it.
class TUIPackage : public TSessionPart {
public:
  // Binds the package's controls on the page; the base binds nothing.
  virtual void BindControls(TUIPage& page) { (void)page; }
};

// The package of one area of a session. A plain one binds nothing: the
// factory hands it out for an area the session kind does not show. Composite
// packages create their part packages when they are made and bind them on
// the same page one after another.
class TPartUIPackage : public TUIPackage {};

// The item-map package of the kinds without a map page: binds nothing.
class TNullItemMapUIPackage : public TPartUIPackage {};

// All packages of one session, made for the session kind through the session
// object factory: source area, destination area, item map, column map,
// preview, row selection, errors and log, execution. The wizard binds each on
// the page where its controls live.
class TConvertUIPackage : public TUIPackage {
public:
  ~TConvertUIPackage() override;

  // Creates the eight packages for the kind in args, through the factory in
  // args, in the order source area, destination area, item map, column map,
  // preview, row selection, execution, errors and log.
  void Configure(const TSessionPartArgs& args) override;

  TUIPackage& SourceAreaPackage() const { return Part(sourceArea_); }
  TUIPackage& DestAreaPackage() const { return Part(destArea_); }
  TUIPackage& ItemMapPackage() const { return Part(itemMap_); }
  TUIPackage& FieldMapPackage() const { return Part(fieldMap_); }
  TUIPackage& PreviewPackage() const { return Part(preview_); }
  TUIPackage& RowsSelectPackage() const { return Part(rowsSelect_); }
  TUIPackage& MiscPackage() const { return Part(misc_); }
  TUIPackage& ExecutePackage() const { return Part(execute_); }

private:
  static TUIPackage& Part(const std::unique_ptr<TUIPackage>& package);

  std::unique_ptr<TUIPackage> sourceArea_;
  std::unique_ptr<TUIPackage> destArea_;
  std::unique_ptr<TUIPackage> itemMap_;
  std::unique_ptr<TUIPackage> fieldMap_;
  std::unique_ptr<TUIPackage> preview_;
  std::unique_ptr<TUIPackage> rowsSelect_;
  std::unique_ptr<TUIPackage> misc_;
  std::unique_ptr<TUIPackage> execute_;
};

// The session package of the tables-to-files kind. The column settings of its
// item map would go to a result grid of the execution page; no execution
// page of this program has one, so it binds like its base.
class TBatchConvertUIPackage : public TConvertUIPackage {};

}  // namespace qb
