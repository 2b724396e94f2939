#pragma once
// Pass-through doubles of the stages the image model gets from later
// subsystems by class name. Installing them registers a factory for every
// name; each stage made passes its lines through untouched and writes its
// class name into the pull order when its first lines of a pass come
// through (so the order runs from the pipe's head down). The photo
// double answers the kind it was made with. A name can be refused (its
// factory then gives no stage, as when memory is short).

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Tphoto.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/model/StageRegistry.h"

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv_test {

inline constexpr std::array<const char*, 31> kModelStageNames = {
    "TmatrPrint",
    "TselDarkProcessing",
    "Tphoto",
    "TmatrixSW",
    "TpaperInterImage",
    "TmatrSlide",
    "TapplyStandardGamma",
    "ThistoTran",
    "TexposureSettings",
    "Tclip",
    "TmpRetinexListener",
    "TmtRetinexListener",
    "TmnRetinexListener",
    "Tretinex",
    "TretinexSpool",
    "TsharpListener",
    "TsharpMap",
    "TsharpMeasure",
    "TbiselSmooth5",
    "Tautosharp",
    "Tthreshold",
    "Tnegative",
    "TnegRender",
    "TdeEcho",
    "Tdustnscratch",
    "ThwDustnScratchnSmooth",
    "Tdescreen",
    "TlinearizePrint",
    "TnegScanLinearize",
    "TtransparencyLinearize",
    "TretinexListener",
};

struct PassThroughLog {
  std::vector<std::string> pulled;                   // class names, in pull order
  std::vector<std::string> made;                     // class names, in creation order
  std::set<std::string> refused;                     // factories that give no stage
  std::vector<orv::model::StageArgument> arguments;  // as `made`
};

inline PassThroughLog& PassThroughRecord() {
  static PassThroughLog log;
  return log;
}

class PassThroughStage : public TransformSW {
 public:
  PassThroughStage(cCollabMap* board, std::string name)
      : TransformSW(board), fName(std::move(name)) {}
  const std::string& Name() const { return fName; }

  std::int16_t preInit() override {
    fPulled = false;
    return 0;
  }
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override {
    if (!fPulled) PassThroughRecord().pulled.push_back(fName);
    fPulled = true;
    return TransformSW::postGetImage(count, out);
  }

 private:
  std::string fName;
  bool fPulled = false;
};

class PassThroughPhoto : public Tphoto {
 public:
  PassThroughPhoto(cCollabMap* board, std::int32_t type) : Tphoto(board), fType(type) {}
  std::int32_t getType() override { return fType; }
  // A double has no curves to hand to the scanner: the control goes on.
  std::int16_t delegateToHW(TscanControl* control) override {
    return Transform::delegateToHW(control);
  }
  std::int16_t preInit() override {
    fPulled = false;
    return 0;
  }
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override {
    if (!fPulled) PassThroughRecord().pulled.push_back("Tphoto");
    fPulled = true;
    return TransformSW::postGetImage(count, out);
  }

 private:
  std::int32_t fType;
  bool fPulled = false;
};

template <std::size_t I>
std::unique_ptr<Transform> MakePassThrough(cCollabMap* board,
                                           const orv::model::StageArgument& arg) {
  PassThroughLog& log = PassThroughRecord();
  const std::string name = kModelStageNames[I];
  if (log.refused.count(name) != 0) return nullptr;
  log.made.push_back(name);
  log.arguments.push_back(arg);
  if (name == "Tphoto") return std::make_unique<PassThroughPhoto>(board, arg.photoType);
  return std::make_unique<PassThroughStage>(board, name);
}

// Registers the doubles while it lives and clears the record. The doubles
// shadow any real stage registered under the same name; the form with
// kOnlyMissing registers doubles only for the names that have no factory,
// so the real stages linked into the test are used where they exist.
class PassThroughStages {
 public:
  enum Form { kEveryName, kOnlyMissing };
  PassThroughStages() : PassThroughStages(kEveryName) {}
  explicit PassThroughStages(Form form)
      : PassThroughStages(form, std::make_index_sequence<kModelStageNames.size()>{}) {}
  PassThroughStages(const PassThroughStages&) = delete;
  PassThroughStages& operator=(const PassThroughStages&) = delete;
  ~PassThroughStages() {
    Unregister(std::make_index_sequence<kModelStageNames.size()>{});
    PassThroughRecord() = {};
  }

 private:
  template <std::size_t... I>
  PassThroughStages(Form form, std::index_sequence<I...>) {
    PassThroughRecord() = {};
    (Install(form, kModelStageNames[I], &MakePassThrough<I>), ...);
  }
  void Install(Form form, const char* name, orv::model::StageFactory factory) {
    orv::model::StageRegistry& registry = orv::model::StageRegistry::Instance();
    if (form == kOnlyMissing && registry.Find(name) != nullptr) return;
    registry.Register(name, factory);
    fInstalled.push_back(name);
  }
  template <std::size_t... I>
  void Unregister(std::index_sequence<I...>) {
    for (const std::string& name : fInstalled) {
      (Remove(name, kModelStageNames[I], &MakePassThrough<I>), ...);
    }
  }
  static void Remove(const std::string& installed, const char* name,
                     orv::model::StageFactory factory) {
    if (installed == name) orv::model::StageRegistry::Instance().Unregister(name, factory);
  }

  std::vector<std::string> fInstalled;  // the names given a double
};

}  // namespace orv_test
