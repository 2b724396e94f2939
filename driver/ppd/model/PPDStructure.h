#pragma once
// UIs and groups: the "*OpenUI" ... "*CloseUI" block of one main keyword
// and the "*OpenGroup" ... "*CloseGroup" block that owns UIs, constraints
// and plain records and writes them in creation order.
//
// An automatic UI is "Boolean" only when its choices are exactly True and
// False; otherwise "PickOne".
//
// A group holds its elements in node-based lists: the references that
// CreateNextUI and CreateNextRecorder return stay valid while the group
// lives.  A group is not copyable.

#include <list>

#include "driver/ppd/model/PPDConstraint.h"
#include "driver/ppd/model/PPDRecords.h"

namespace PPD {

class AUI : public IWritable {
 public:
  enum EUIType : int { kAutoType = 0, kPickOne = 1, kPickMany = 2, kBoolean = 3 };

  AUI(const AOption& option, EUIType type);
  AUI(const AUI&) = default;

  void CreateNextMain(const ABaseValue& value, const AOption& option, bool isDefault);
  void SetDefault(const AOption& option) { fRecorder.SetDefault(option); }
  const AOption& GetOption() const { return fOption; }
  const AKeyWordRecorder& GetRecorder() const { return fRecorder; }
  const AOrvString& GetTypeString() const;
  bool CheckIfValid(AStreamWarningsProxy& sink) const;
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& indent) const override;

  static const AOrvString kTypePickOne;
  static const AOrvString kTypePickMany;
  static const AOrvString kTypeBoolean;

 private:
  AOption fOption;
  EUIType fType;
  AKeyWordRecorder fRecorder;
};

class AGroup {
 public:
  explicit AGroup(const AStringValue& name) : fName(name) {}
  AGroup(const AGroup&) = delete;
  AGroup& operator=(const AGroup&) = delete;

  AUI& CreateNextUI(const AOption& option, AUI::EUIType type);
  void CreateNextConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                            const AOrvString& choice1, const AOrvString& choice2, bool nonUI);
  AKeyWordRecorder& CreateNextRecorder(const AOrvString& keyword);
  const std::list<AUI>& GetUIs() const { return fUIs; }
  std::list<AUI>& GetUIs() { return fUIs; }

  bool CheckIfValid(AStreamWarningsProxy& sink) const;
  AStreamWarningsProxy& Write(AStreamWarningsProxy& sink, const AOrvString& indent) const;

 private:
  AStringValue fName;
  std::list<AUI> fUIs;
  std::list<AConstraint> fConstraints;
  std::list<AKeyWordRecorder> fRecorders;
  std::list<const IWritable*> fElements;
};

}  // namespace PPD
