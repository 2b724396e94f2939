#pragma once
// orv-stitch --workflow: the tool as the automation host (Workflow.cpp).

#include <optional>
#include <string>
#include <vector>

namespace orv::stitchtool {

struct WorkflowRun {
  std::string workflow;             // an identifier, or a document file
  bool answerSave = false;          // the next save panel is answered ahead:
  std::optional<std::string> save;  // Save to this path, or (nothing) Cancel
  std::vector<std::string> files;
  // The stitch's progress panel has its Cancel pressed as it comes up.
  bool cancelStitch = false;
  // Where the save sheet's picture is written (PNG) as it comes up; empty:
  // nowhere.
  std::string saveSheetPicture;
  // The delegate answers an action's failure with "go on" (else: stop).
  bool goOn = false;
};

// Runs the workflow on the files; 0 when it ran to its end (failures the
// delegate went on after included), 1 when it was stopped or failed, 2
// when there is no such workflow.
int RunWorkflow(const WorkflowRun& run);

}  // namespace orv::stitchtool
