#include "actions/runtime/OrvWorkflow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/runtime/DeepCopy.h"
#include "actions/runtime/OrvActionManager.h"
#include "actions/runtime/OrvActionsError.h"
#include "platform/foundation/NSUserDefaults.h"

namespace orv::actions {

namespace {

constexpr char kWorkflowKey[] = "Workflow";
constexpr char kStepsKey[] = "Steps";
constexpr char kWorkflowIDKey[] = "WorkflowID";
constexpr char kClassKey[] = "WorkflowClass";
constexpr char kVersionKey[] = "Version";
constexpr char kNameKey[] = "DisplayableName";
constexpr char kDescriptionKey[] = "DisplayableDescription";
constexpr char kActionNameKey[] = "OrvActionName";
constexpr char kStatusKey[] = "StepStatus";
constexpr char kParametersKey[] = "Parameters";
constexpr char kEnglish[] = "English";

std::vector<std::string> PreferredLocalizations() {
  std::vector<std::string> names;
  const PlistValue languages =
      NSUserDefaults::StandardUserDefaults().ObjectForKey("AppleLanguages");
  if (const PlistValue::Array* list = languages.AsArray()) {
    for (const PlistValue& language : *list) {
      if (const std::string* name = language.AsString()) names.push_back(*name);
    }
  }
  return names;
}

// The file's bytes; nothing unless it is a regular file within the limit.
std::optional<NSData> ReadDocumentBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<NSData> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) <= OrvWorkflow::kMaxDocumentBytes) {
    NSData data(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size()) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

OrvWorkflow::OrvWorkflow(const PlistValue::Dictionary& document)
    : mWorkFlow(CreateDeepMutableCopy(document)) {}

std::shared_ptr<OrvWorkflow> OrvWorkflow::WorkflowWithDictionary(const PlistValue& document) {
  OrvAssertParameter(document.AsDictionary() != nullptr, "inWorkflowDictionary");
  return std::make_shared<OrvWorkflow>(*document.AsDictionary());
}

std::shared_ptr<OrvWorkflow> OrvWorkflow::WorkflowWithContentsOfFile(const std::string& path) {
  const std::optional<NSData> bytes = ReadDocumentBytes(path);
  if (!bytes) return nullptr;
  const std::optional<PlistValue> document = PlistValue::FromPropertyListData(*bytes);
  if (!document || document->AsDictionary() == nullptr) return nullptr;
  auto workflow = std::make_shared<OrvWorkflow>(*document->AsDictionary());
  workflow->SetFileName(path.substr(path.rfind('/') + 1));
  return workflow;
}

const PlistValue::Dictionary* OrvWorkflow::WorkflowDictionary() const {
  if (!mWorkFlow) return nullptr;
  const PlistValue* workflow = mWorkFlow->Find(kWorkflowKey);
  return workflow ? workflow->AsDictionary() : nullptr;
}

PlistValue::Dictionary* OrvWorkflow::MutableWorkflow() {
  if (!mWorkFlow) return nullptr;
  PlistValue* workflow = mWorkFlow->Find(kWorkflowKey);
  return workflow ? workflow->AsDictionary() : nullptr;
}

const PlistValue::Array* OrvWorkflow::Actions() const {
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  const PlistValue* steps = workflow ? workflow->Find(kStepsKey) : nullptr;
  return steps ? steps->AsArray() : nullptr;
}

std::size_t OrvWorkflow::CountOfActionsInWorkflow() const {
  const PlistValue::Array* steps = Actions();
  return steps ? steps->size() : 0;
}

const PlistValue& OrvWorkflow::ActionAtIndex(std::size_t index) const {
  NSAssert(index < CountOfActionsInWorkflow(), kReasonStepIndexBeyondBounds);
  return (*Actions())[index];
}

PlistValue OrvWorkflow::GetVersion() const {
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  const PlistValue* version = workflow ? workflow->Find(kVersionKey) : nullptr;
  return version ? *version : PlistValue();
}

std::optional<std::string> OrvWorkflow::GetWorkFlowID() const {
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  const PlistValue* identifier = workflow ? workflow->Find(kWorkflowIDKey) : nullptr;
  const std::string* text = identifier ? identifier->AsString() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::shared_ptr<NSError> OrvWorkflow::SetWorkflowID(const std::string& identifier) {
  PlistValue::Dictionary* workflow = MutableWorkflow();
  if (workflow == nullptr)
    return OrvActionsError(kOrvErrorWorkflowData, kTextWorkflowInformationNotAvailable);
  workflow->Set(kWorkflowIDKey, identifier);
  return nullptr;
}

std::optional<std::string> OrvWorkflow::Localized(const char* key) const {
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  const PlistValue* entry = workflow ? workflow->Find(key) : nullptr;
  const PlistValue::Dictionary* texts = entry ? entry->AsDictionary() : nullptr;
  if (texts == nullptr) return std::nullopt;
  std::vector<std::string> localizations = PreferredLocalizations();
  localizations.push_back(kEnglish);
  for (const std::string& localization : localizations) {
    const PlistValue* text = texts->Find(localization);
    if (text != nullptr && text->AsString() != nullptr) return *text->AsString();
  }
  return std::nullopt;
}

void OrvWorkflow::SetLocalized(const char* key, const std::string& text) {
  PlistValue::Dictionary* workflow = MutableWorkflow();
  PlistValue* entry = workflow ? workflow->Find(key) : nullptr;
  PlistValue::Dictionary* texts = entry ? entry->AsDictionary() : nullptr;
  if (texts == nullptr) return;
  std::vector<std::string> localizations = PreferredLocalizations();
  if (localizations.empty()) localizations.push_back(kEnglish);
  for (std::string& localization : localizations) texts->Set(std::move(localization), text);
}

std::optional<std::string> OrvWorkflow::GetLocalizedDisplayableName() const {
  return Localized(kNameKey);
}
std::optional<std::string> OrvWorkflow::GetLocalizedDisplayableDescription() const {
  return Localized(kDescriptionKey);
}
void OrvWorkflow::SetLocalizedDisplayableName(const std::string& text) {
  SetLocalized(kNameKey, text);
}
void OrvWorkflow::SetLocalizedDisplayableDescription(const std::string& text) {
  SetLocalized(kDescriptionKey, text);
}

PlistValue OrvWorkflow::StepEntry(std::size_t index, const char* key) const {
  const PlistValue::Dictionary* step = ActionAtIndex(index).AsDictionary();
  const PlistValue* entry = step ? step->Find(key) : nullptr;
  return entry ? *entry : PlistValue();
}

PlistValue OrvWorkflow::GetOrvActionNameForStep(std::size_t index) const {
  return StepEntry(index, kActionNameKey);
}
PlistValue OrvWorkflow::GetStatusForStep(std::size_t index) const {
  return StepEntry(index, kStatusKey);
}
PlistValue OrvWorkflow::GetParametersForStep(std::size_t index) const {
  return StepEntry(index, kParametersKey);
}

PlistValue::Dictionary& OrvWorkflow::MutableStep(std::size_t index, const char* nilReason,
                                                 const PlistValue& value) {
  NSAssert(!value.IsNull(), nilReason);
  NSAssert(index < CountOfActionsInWorkflow(), kReasonStepIndexBeyondBounds);
  PlistValue::Dictionary* step =
      (*MutableWorkflow()->Find(kStepsKey)->AsArray())[index].AsDictionary();
  OrvAssertParameter(step != nullptr, "inStepIndex");
  return *step;
}

void OrvWorkflow::SetOrvActionName(const PlistValue& name, std::size_t index) {
  MutableStep(index, kReasonNilActionName, name).Set(kActionNameKey, name);
}
void OrvWorkflow::SetStatus(const PlistValue& status, std::size_t index) {
  MutableStep(index, kReasonNilActionStatus, status).Set(kStatusKey, status);
}
void OrvWorkflow::SetParameters(const PlistValue& parameters, std::size_t index) {
  MutableStep(index, kReasonNilActionParameters, parameters).Set(kParametersKey, parameters);
}

PlistValue::Array* OrvWorkflow::MutableClasses(std::shared_ptr<NSError>& error) {
  PlistValue::Dictionary* workflow = MutableWorkflow();
  if (workflow == nullptr) {
    error = OrvActionsError(kOrvErrorWorkflowData, kTextWorkflowInformationNotAvailable);
    return nullptr;
  }
  PlistValue* entry = workflow->Find(kClassKey);
  PlistValue::Array* classes = entry ? entry->AsArray() : nullptr;
  if (classes == nullptr)
    error = OrvActionsError(kOrvErrorClassData, kTextClassInformationNotAvailable);
  return classes;
}

std::shared_ptr<NSError> OrvWorkflow::AssignToClass(const std::string& className) {
  std::shared_ptr<NSError> error;
  PlistValue::Array* classes = MutableClasses(error);
  if (classes != nullptr) classes->push_back(className);
  return error;
}

std::shared_ptr<NSError> OrvWorkflow::RemoveFromClass(const std::string& className) {
  std::shared_ptr<NSError> error;
  PlistValue::Array* classes = MutableClasses(error);
  if (classes == nullptr) return error;
  for (auto it = classes->begin(); it != classes->end(); ++it) {
    if (*it == PlistValue(className)) {
      classes->erase(it);
      return nullptr;
    }
  }
  return OrvActionsError(kOrvErrorClassData, kTextWorkflowNotOfClass);
}

std::shared_ptr<NSError> OrvWorkflow::GetClasses(std::optional<PlistValue::Array>& classes) const {
  classes.reset();
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  if (workflow == nullptr) return nullptr;
  const PlistValue* entry = workflow->Find(kClassKey);
  if (entry == nullptr || entry->AsArray() == nullptr)
    return OrvActionsError(kOrvErrorClassData, kTextErrorAccessingClasses);
  classes = *entry->AsArray();
  return nullptr;
}

bool OrvWorkflow::BelongsToClass(const std::string& className) const {
  const PlistValue::Dictionary* workflow = WorkflowDictionary();
  const PlistValue* entry = workflow ? workflow->Find(kClassKey) : nullptr;
  const PlistValue::Array* classes = entry ? entry->AsArray() : nullptr;
  if (classes == nullptr) return false;
  for (const PlistValue& c : *classes) {
    if (c == PlistValue(className)) return true;
  }
  return false;
}

bool OrvWorkflow::IsValid(std::vector<std::shared_ptr<NSError>>& errors) const {
  errors.clear();
  bool valid = true;
  for (std::size_t step = 0; step < CountOfActionsInWorkflow(); ++step) {
    const PlistValue name = GetOrvActionNameForStep(step);
    if (name.AsString() == nullptr) continue;
    const std::shared_ptr<OrvAction> action =
        OrvActionManager::LoadActionWithName(*name.AsString());
    if (action == nullptr) continue;
    std::shared_ptr<NSError> error;
    if (!action->IsValid(error)) valid = false;
    if (error != nullptr) errors.push_back(std::move(error));
  }
  return valid;
}

}  // namespace orv::actions
