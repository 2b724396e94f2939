#pragma once
// The stage registry: the stages the image model puts into its pipes but
// that later subsystems make (tone, colour and enhancement stages), found by
// class name. Each such subsystem registers a factory per class at static
// initialisation:
//
//   static const orv::model::StageRegistration kReg("Tthreshold", &MakeThreshold);
//
// A factory makes a new stage on the board from the construction argument
// (most stages ignore it) and answers none when memory is short. A name
// without a factory gives no stage. A name keeps its factories in the order
// they were registered and answers the latest; removing one takes out only
// that factory, so a test's doubles registered over the real stages shadow
// them while they live and leave them registered afterwards. A
// registration removes its factory when it is destroyed (at exit).
//
// Threads: registration, removal and lookup may run on any thread; a
// factory runs outside the registry's lock.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Transform.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orv::model {

// What the model hands a factory besides the board.
struct StageArgument {
  // The photo stage's kind (Tphoto's kinds).
  std::int32_t photoType = 0;
  // The selective smoothing's mode.
  std::int32_t smoothingMode = 0;
  // The automatic sharpening's measurement stage (not owned).
  Transform* measurement = nullptr;
};

using StageFactory = std::unique_ptr<Transform> (*)(cCollabMap* board, const StageArgument& arg);

class StageRegistry {
 public:
  static StageRegistry& Instance() {
    static StageRegistry registry;
    return registry;
  }

  void Register(const std::string& name, StageFactory factory) {
    const std::lock_guard<std::mutex> lock(fLock);
    fFactories[name].push_back(factory);
  }

  // Removes the latest registration of `factory` under the name; the
  // name's other factories stay.
  void Unregister(const std::string& name, StageFactory factory) {
    const std::lock_guard<std::mutex> lock(fLock);
    const auto it = fFactories.find(name);
    if (it == fFactories.end()) return;
    std::vector<StageFactory>& list = it->second;
    const auto found = std::find(list.rbegin(), list.rend(), factory);
    if (found != list.rend()) list.erase(std::next(found).base());
    if (list.empty()) fFactories.erase(it);
  }

  // The latest factory of the name, or none.
  StageFactory Find(const std::string& name) const {
    const std::lock_guard<std::mutex> lock(fLock);
    const auto it = fFactories.find(name);
    return it != fFactories.end() ? it->second.back() : nullptr;
  }

  // A new stage of the class, or none (no factory, or memory short).
  std::unique_ptr<Transform> Create(const std::string& name, cCollabMap* board,
                                    const StageArgument& arg = {}) const {
    const StageFactory factory = Find(name);
    return factory != nullptr ? factory(board, arg) : nullptr;
  }

 private:
  StageRegistry() = default;

  mutable std::mutex fLock;
  std::map<std::string, std::vector<StageFactory>> fFactories;
};

class StageRegistration {
 public:
  StageRegistration(const char* name, StageFactory factory) : fName(name), fFactory(factory) {
    StageRegistry::Instance().Register(fName, fFactory);
  }
  ~StageRegistration() { StageRegistry::Instance().Unregister(fName, fFactory); }
  StageRegistration(const StageRegistration&) = delete;
  StageRegistration& operator=(const StageRegistration&) = delete;

 private:
  std::string fName;
  StageFactory fFactory;
};

}  // namespace orv::model
