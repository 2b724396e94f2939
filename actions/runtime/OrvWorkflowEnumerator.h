#pragma once
// OrvWorkflowEnumerator: the workflows of a list of document files, in the
// list's order.
//
// A path whose extension is not "plist", or whose file does not read as a
// workflow document (OrvWorkflow::WorkflowWithContentsOfFile), is passed
// over. Each workflow handed out is a new object. One thread at a time.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "actions/runtime/OrvWorkflow.h"

namespace orv::actions {

class OrvWorkflowEnumerator {
 public:
  OrvWorkflowEnumerator() = default;
  explicit OrvWorkflowEnumerator(std::vector<std::string> workflowFiles)
      : mWorkflowFiles(std::move(workflowFiles)) {}

  // The next readable workflow; null at the end.
  std::shared_ptr<OrvWorkflow> NextObject();
  // Every remaining readable workflow; the enumerator is at its end after.
  std::vector<std::shared_ptr<OrvWorkflow>> AllObjects();

 private:
  std::vector<std::string> mWorkflowFiles;
  std::size_t mIndex = 0;
};

// Whether the path's extension is "plist".
bool HasPlistExtension(const std::string& path);

}  // namespace orv::actions
