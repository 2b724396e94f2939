/*
 * Creates pipe stages by class name through the stage registry and chains them by connecting each
 * stage's input to the one before it. The two Ensure functions leave ownership in the caller's
 * slot, while LinkPipe works on borrowed pointers and owns nothing.
 */
#include "scanner/pipeline/model/PipeStages.h"

#include "platform/win32compat/Win32Misc.h"

#include <mutex>
#include <set>
#include <string>

namespace orv::model {

namespace {

void LogMissingOnce(const char* name) {
  static std::mutex lock;
  static std::set<std::string> logged;
  {
    // The lock covers only the set; the message is built and traced after it is released.
    const std::lock_guard<std::mutex> guard(lock);
    if (!logged.insert(name).second) return;
  }
  const std::string text =
      std::string("cImageModel: no stage ") + name + ", left out of the pipe\n";
  OutputDebugString(text.c_str());
}

}  // namespace

std::unique_ptr<Transform> MakeModelStage(const char* name, cCollabMap* board,
                                          const StageArgument& arg) {
  std::unique_ptr<Transform> stage = StageRegistry::Instance().Create(name, board, arg);
  if (stage == nullptr) LogMissingOnce(name);
  return stage;
}

Transform* EnsureModelStage(std::unique_ptr<Transform>& slot, const char* name, cCollabMap* board,
                            const StageArgument& arg) {
  if (slot == nullptr) slot = MakeModelStage(name, board, arg);
  return slot.get();
}

Tphoto* EnsurePhoto(std::unique_ptr<Tphoto>& slot, std::int32_t keep, std::int32_t alsoKeep,
                    std::int32_t make, cCollabMap* board) {
  if (slot != nullptr) {
    const std::int32_t type = slot->getType();
    if (type == keep || type == alsoKeep) return slot.get();
    slot.reset();
  }
  StageArgument arg;
  arg.photoType = make;
  std::unique_ptr<Transform> made = MakeModelStage("Tphoto", board, arg);
  // Ownership moves only once the cast succeeds. Otherwise `made` still owns the stage and deletes
  // it on return, and the slot stays empty.
  auto* photo = dynamic_cast<Tphoto*>(made.get());
  if (photo != nullptr) {
    made.release();
    slot.reset(photo);
  } else if (made != nullptr) {
    LogMissingOnce("Tphoto");
  }
  return slot.get();
}

Transform* LinkPipe(Transform* input, std::initializer_list<Transform*> stages) {
  Transform* last = input;
  for (Transform* stage : stages) {
    // For stages {A, null, C}, C is connected straight to A.
    if (stage == nullptr) continue;
    stage->connectInput(last);
    last = stage;
  }
  return last;
}

}  // namespace orv::model
