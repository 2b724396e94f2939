#include "actions/runtime/OrvWorkflowEnumerator.h"

namespace orv::actions {

bool HasPlistExtension(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && name.compare(dot, std::string::npos, ".plist") == 0;
}

std::shared_ptr<OrvWorkflow> OrvWorkflowEnumerator::NextObject() {
  while (mIndex < mWorkflowFiles.size()) {
    const std::string& path = mWorkflowFiles[mIndex++];
    if (!HasPlistExtension(path)) continue;
    if (auto workflow = OrvWorkflow::WorkflowWithContentsOfFile(path)) return workflow;
  }
  return nullptr;
}

std::vector<std::shared_ptr<OrvWorkflow>> OrvWorkflowEnumerator::AllObjects() {
  std::vector<std::shared_ptr<OrvWorkflow>> all;
  while (auto workflow = NextObject()) all.push_back(std::move(workflow));
  return all;
}

}  // namespace orv::actions
