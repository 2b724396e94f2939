/*
 * Checks and prints the block structure of a PPD: a UI wraps one keyword record in *OpenUI and
 * *CloseUI, and a group wraps UIs, constraints and plain records in *OpenGroup and *CloseGroup.
 * The group owns its elements by value, one list per kind, and keeps a further list of pointers to
 * them that gives the print order. Checking goes by kind instead: constraints, then records, then
 * UIs, and a failure in one kind silences the warnings of the kinds after it. A constraint is
 * itself a keyword record, which fills in its two entries while it is constructed.
 */
#include "driver/ppd/model/PPDStructure.h"

#include <cstring>

#include "platform/orvutils/settings/SettingCodeNames.h"

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace PPD {

// The type words and the constraint keywords, made in this order.
const AOrvString AUI::kTypePickOne("PickOne");
const AOrvString AUI::kTypePickMany("PickMany");
const AOrvString AUI::kTypeBoolean("Boolean");
const AOrvString AConstraint::kIUConstrain("UIConstraints");
const AOrvString AConstraint::kNonIUConstrain("NonUIConstraints");

namespace {

// Makes the sink's warnings silent for a scope; errors still print.
class AQuietScope {
 public:
  // A sink that is already quiet stays quiet whatever the argument, so a nested scope can silence
  // warnings but not bring them back. The destructor restores the state found here.
  AQuietScope(AStreamWarningsProxy& sink, bool quiet) : fSink(sink), fWas(sink.IsQuiet()) {
    fSink.SetQuiet(fWas || quiet);
  }
  ~AQuietScope() { fSink.SetQuiet(fWas); }

 private:
  AStreamWarningsProxy& fSink;
  bool fWas;
};

// A count of two with both flags set means one entry of each name: True and True leaves isFalse
// unset, and a third choice fails the count.
bool ChoicesAreTrueAndFalse(const AKeyWordRecorder& recorder) {
  if (recorder.GetWordsCount() != 2) {
    return false;
  }
  bool isTrue = false, isFalse = false;
  for (const AMainKeyWord& entry : recorder.GetMains()) {
    const AOrvString& name = entry.GetOption().GetName();
    isTrue |= name == AOrvString(com_orv_cups_tessel1_util_1_0::kPPDTrue);
    isFalse |= name == AOrvString(com_orv_cups_tessel1_util_1_0::kPPDFalse);
  }
  return isTrue && isFalse;
}

}  // namespace

AUI::AUI(const AOption& option, EUIType type)
    : fOption(option), fType(type), fRecorder(option.GetName()) {
  // The option names the main keyword itself, so it is written as a keyword whatever type the
  // caller gave it. The record takes only the bare name.
  fOption.ChangeType(AOption::kKeywordOption);
}

void AUI::CreateNextMain(const ABaseValue& value, const AOption& option, bool isDefault) {
  fRecorder.CreateNextMain(value, option);
  // There is one default slot: when several entries are flagged, the last one stands.
  if (isDefault) {
    fRecorder.SetDefault(option);
  }
}

const AOrvString& AUI::GetTypeString() const {
  switch (fType) {
    case kPickMany:
      return kTypePickMany;
    case kBoolean:
      return kTypeBoolean;
    case kPickOne:
      return kTypePickOne;
    default:
      // The automatic type is worked out on each call from the entries present, so it may change
      // while choices are still being added: True alone gives PickOne, True and False give
      // Boolean.
      return ChoicesAreTrueAndFalse(fRecorder) ? kTypeBoolean : kTypePickOne;
  }
}

bool AUI::CheckIfValid(AStreamWarningsProxy& sink) const {
  // The three results go into variables of their own so that && cannot skip a check: one pass
  // reports the problems of all three.
  bool recorder = fRecorder.CheckIfValid(sink);
  bool option = fOption.CheckIfValid(sink);
  bool type = AStringValue(GetTypeString(), ATranslationHolder(AOrvString())).CheckIfValid(sink);
  if (recorder && option && type) {
    return true;
  }
  sink.DumpMessageV("UI:%s: bad syntax.",
                    AStreamWarningsProxy::Printable(fOption.GetName()).c_str());
  return false;
}

AStreamWarningsProxy& AUI::Write(AStreamWarningsProxy& sink, const AOrvString& indent) const {
  sink << "\n" << indent << "*OpenUI";
  fOption.Write(sink);
  AStringValue(GetTypeString(), ATranslationHolder(AOrvString())).Write(sink);
  sink << "\n";
  // Must come after the main line: working out the main-line text can put the current language at
  // the front of the option's list, and this call then prints a line for it.
  fOption.WriteLocalizations(sink, AOrvString("Translation"));
  sink << indent << "*OrderDependency: 10.0 AnySetup *" << fOption.GetName() << "\n";
  fRecorder.Write(sink, indent);
  return sink << indent << "*CloseUI: *" << fOption.GetName() << "\n\n";
}

AUI& AGroup::CreateNextUI(const AOption& option, AUI::EUIType type) {
  AUI ui(option, type);
  fUIs.push_back(ui);
  // The pointer must be to the copy inside the list, since the local ends with this call. A
  // container that moves its elements as it grows would leave fElements dangling.
  fElements.push_back(&fUIs.back());
  return fUIs.back();
}

void AGroup::CreateNextConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                                  const AOrvString& choice1, const AOrvString& choice2,
                                  bool nonUI) {
  AConstraint constraint(keyword1, keyword2, choice1, choice2, nonUI);
  fConstraints.push_back(constraint);
  fElements.push_back(&fConstraints.back());
}

AKeyWordRecorder& AGroup::CreateNextRecorder(const AOrvString& keyword) {
  AKeyWordRecorder recorder(keyword);
  fRecorders.push_back(recorder);
  fElements.push_back(&fRecorders.back());
  return fRecorders.back();
}

bool AGroup::CheckIfValid(AStreamWarningsProxy& sink) const {
  bool constraints = true;
  for (const AConstraint& constraint : fConstraints) {
    // The call stands left of && so that the remaining constraints are still checked after one has
    // failed. The loops and name checks below keep the same order.
    constraints = constraint.CheckIfValid(sink) && constraints;
  }
  bool recorders = true;
  {
    // Warnings of later kinds are hidden behind a failing earlier kind;
    // their errors are still found.
    AQuietScope scope(sink, !constraints);
    for (const AKeyWordRecorder& recorder : fRecorders) {
      recorders = recorder.CheckIfValid(sink) && recorders;
    }
  }
  bool uis = true;
  {
    AQuietScope scope(sink, !constraints || !recorders);
    for (const AUI& ui : fUIs) {
      uis = ui.CheckIfValid(sink) && uis;
    }
  }
  bool name = fName.CheckIfValid(sink);
  // A group without elements prints nothing, so these two limits on its name apply only once it
  // has one.
  if (!fElements.empty()) {
    name = sink.RequireSymbols("Group", fName.GetValue(), "/") && name;
    name = sink.RequireLength("Group", fName.GetValue(), 40) && name;
  }
  if (constraints && recorders && uis && name) {
    return true;
  }
  sink.DumpMessageV("Group: %s : bad syntax.",
                    AStreamWarningsProxy::Printable(fName.GetValue()).c_str());
  return false;
}

AStreamWarningsProxy& AGroup::Write(AStreamWarningsProxy& sink, const AOrvString& indent) const {
  if (fElements.empty()) {
    return sink;
  }
  sink << "\n" << indent << "*OpenGroup";
  fName.Write(sink);
  sink << "\n";
  fName.WriteLocalizations(sink, AOrvString("Translation"));
  // Walks the shared pointer list, not the lists per kind, so a constraint made between two UIs is
  // also printed between them.
  for (const IWritable* element : fElements) {
    element->Write(sink, indent);
  }
  return sink << indent << "*CloseGroup: " << fName.GetValue() << "\n";
}

AConstraint::AConstraint(const AOrvString& keyword1, const AOrvString& keyword2,
                         const AOrvString& choice1, const AOrvString& choice2, bool nonUI)
    : AKeyWordRecorder(nonUI ? kNonIUConstrain : kIUConstrain) {
  Init(keyword1, keyword2, choice1, choice2);
}

// Null strings become empty ones on the way: this constructor converts the choices, the next one
// the keywords, and both end in the constructor that calls Init.
AConstraint::AConstraint(const char* keyword1, const char* keyword2, const char* choice1,
                         const char* choice2, bool nonUI)
    : AConstraint(keyword1, keyword2, AOrvString(choice1 != nullptr ? choice1 : ""),
                  AOrvString(choice2 != nullptr ? choice2 : ""), nonUI) {}

AConstraint::AConstraint(const char* keyword1, const char* keyword2, const AOrvString& choice1,
                         const AOrvString& choice2, bool nonUI)
    : AConstraint(AOrvString(keyword1 != nullptr ? keyword1 : ""),
                  AOrvString(keyword2 != nullptr ? keyword2 : ""), choice1, choice2, nonUI) {}

// Writes the pair in both directions, leaving out an empty choice together with its blank.
// InputSlot with Tray1 against Duplex without a choice gives "*InputSlot Tray1 *Duplex" and
// "*Duplex *InputSlot Tray1".
void AConstraint::Init(const AOrvString& keyword1, const AOrvString& keyword2,
                       const AOrvString& choice1, const AOrvString& choice2) {
  static const AOrvString kSpace(" ");
  AOrvString first = AOrvString("*") + keyword1;
  AOrvString second = AOrvString("*") + keyword2;
  if (!choice1.IsEmpty()) {
    first = first + kSpace + choice1;
  }
  if (!choice2.IsEmpty()) {
    second = second + kSpace + choice2;
  }
  ATranslationHolder none{AOrvString()};
  CreateNextMain(AStringValue(first + kSpace + second, none), EmptyOption());
  CreateNextMain(AStringValue(second + kSpace + first, none), EmptyOption());
}

}  // namespace PPD
