#pragma once
// The model check: loads model files and verifies, for every model, the
// structure and the nodes that the driver's readers require (kinds, default
// markers naming existing values, resolution nodes for every media type and
// quality, command keys that exist, complete status maps). See
// docs/model-files.md for the contract it enforces.
//
// The class names of the class-registry roles are only checked to be there;
// each subsystem's own tests check that its classes are registered.

#include "platform/orvutils/attributes/IAttributeMgr.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace orv_modelcheck {

using com_orv_cups_tessel1_util_1_0::AAttribute;
using com_orv_cups_tessel1_util_1_0::IAttributeMgr;

// One problem: the file and line of the nearest node that exists, the path of
// the node asked for, and what is wrong.
struct AModelProblem {
  std::string file;
  unsigned line = 0;
  std::string element;
  std::string problem;

  // "<file>:<line>: <element>: <problem>" ("<file>: " without a line,
  // nothing before the element without a file)
  std::string ToString() const;
};

// What was found in one model.
struct AModelSummary {
  std::string name;
  std::string file;
  unsigned mediaSizes = 0;
  unsigned mediaTypes = 0;
  unsigned mediaSources = 0;
  unsigned penConfigurations = 0;
  unsigned qualities = 0;
  unsigned colorModes = 0;
  unsigned commands = 0;
  unsigned printerStates = 0;
};

// Checks every model below "printer-info" of the manager's tree; returns the
// summaries and appends the problems (none when the models are sound). With
// no model at all, the problem names the folders and files `searched`.
std::vector<AModelSummary> CheckModels(const IAttributeMgr& manager,
                                       std::vector<AModelProblem>& problems,
                                       const std::vector<std::string>& searched = {});

// Checks the "Connections" dictionary of the bundle's Info.plist (every entry
// with its six fields, "Generic" among them) and that every connection key a
// model of the manager lists in its I/O factories is the key of an entry.
void CheckConnections(const std::string& bundlePath, const IAttributeMgr& manager,
                      std::vector<AModelProblem>& problems);

// The tool: with no argument, checks the driver bundle below the root
// (orv::GetOrvRoot); with arguments, each bundle, folder of model files or
// model file given. Writes one line per model to `out` and every problem
// and load error (one per file that failed, and a path where nothing is) to
// `err`; bundles also get CheckConnections. The last line of `out` counts
// the models and the problems, load errors included. Returns 0 when all is
// sound, 1 on problems, 2 on bad usage.
int RunModelCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace orv_modelcheck
