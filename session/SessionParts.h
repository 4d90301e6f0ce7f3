#pragma once
#include <string>

#include "base/RttiUtil.h"

namespace qb {

class TConvertTypeOptions;
class TConvertSession;
class TConvertSessionObjectFactory;
class TUIPackage;

// What the session object factory hands a window part right after creating it
// by name: the part's word, and for some parts the set type, the session
// kind, the session and its package. Members that do not concern a part stay
// empty.
struct TSessionPartArgs {
  // The source or destination word the part serves ("Txt", "Table_Origin").
  std::string Word;
  // "SetTypeNTo1" or "SetTypeNToN" for the parts of several-tables sources.
  std::string SetType;
  // The session kind, for parts built per kind (not owned).
  const TConvertTypeOptions* ConvertTypeOptions = nullptr;
  // The session and its package, for the view configuration (not owned).
  TConvertSession* Session = nullptr;
  TUIPackage* Package = nullptr;
  // The item map's destination column controller is made with both of its
  // column-hiding switches on.
  bool ColumnSwitchesOn = false;
  // The factory that made the part, for parts that make parts of their own
  // (not owned).
  TConvertSessionObjectFactory* Factory = nullptr;
};

// Base of every part the session object factory creates by name for the
// windows (packages, controllers, wizards, pages, the view configuration).
// The windows register their concrete classes with the class registry; the
// core knows them only through these bases.
class TSessionPart : public TObject {
public:
  // Called once by the factory right after creation.
  virtual void Configure(const TSessionPartArgs& args) { (void)args; }
};

// A wizard: the pages of one session kind.
class TConvertWizard : public TSessionPart {};

// One page of a wizard.
class TWizardDlg : public TSessionPart {};

// Ties a session to the controllers of its pages (TConvertSessionViewConfiguration).
class TSessionViewConfiguration : public TSessionPart {};

}  // namespace qb
