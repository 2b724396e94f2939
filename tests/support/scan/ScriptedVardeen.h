#pragma once
// An image-finding engine for tests of the page analysis: it records the
// parameters it is given (reading the texts 68, 69 and 77 only when it
// analyses, as the engine keeps the pointers), counts the lines fed, and
// answers the regions, gaps and template format of its script. While a
// VardeenScript lives, the engine's maker makes these; `Last()` is the
// last one made.

#include "scanner/finding/Vardeen.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orv_test {

struct VardeenScriptData {
  std::vector<orv::finding::RegionTypedef> regions;
  bool withGaps = false;
  std::array<orv::finding::InterframeGap, 5> gaps = {};
  std::int32_t templateFormat = 0;
};

class ScriptedVardeen : public orv::finding::Vardeen {
 public:
  explicit ScriptedVardeen(const VardeenScriptData& script) : fScript(script) {}

  void SetParameter(std::int32_t number, std::intptr_t value) override {
    fParameters[number] = value;
    fOrder.push_back(number);
  }
  std::intptr_t GetParameter(std::int32_t number) override {
    switch (number) {
      case kRegionCount:
        return fInitialised ? static_cast<std::intptr_t>(fScript.regions.size()) : 0;
      case kTemplateFormat:
        return fScript.templateFormat;
      case kGaps:
        return fScript.withGaps ? reinterpret_cast<std::intptr_t>(fScript.gaps.data()) : 0;
      default: {
        const auto it = fParameters.find(number);
        return it != fParameters.end() ? it->second : 0;
      }
    }
  }
  void Init() override {
    fInitialised = true;
    ++fInits;
    fLines = 0;
    fOrder.push_back(-1);  // marks the set-up's end
  }
  std::int32_t ImageStrip16(const std::uint16_t*, std::int32_t lines) override {
    if (fInitialised) fLines += lines;
    return lines;
  }
  void DoAnalysis() override {
    ++fAnalyses;
    // The texts the engine kept, read now.
    for (std::int32_t number : {68, 69, 77}) {
      const auto it = fParameters.find(number);
      if (it != fParameters.end() && it->second != 0) {
        fTexts[number] = reinterpret_cast<const char*>(it->second);
      }
    }
  }
  void GetRegion(std::int32_t index, orv::finding::RegionTypedef* region) override {
    fRegionsRead.push_back(index);
    if (fInitialised && index >= 0 && std::size_t(index) < fScript.regions.size()) {
      *region = fScript.regions[std::size_t(index)];
    }
  }
  void Term() override { ++fTerms; }

  VardeenScriptData fScript;
  std::map<std::int32_t, std::intptr_t> fParameters;
  std::vector<std::int32_t> fOrder;  // parameter numbers as set; -1 at each Init
  std::map<std::int32_t, std::string> fTexts;
  std::vector<std::int32_t> fRegionsRead;
  bool fInitialised = false;
  int fInits = 0;
  int fAnalyses = 0;
  int fTerms = 0;
  std::int32_t fLines = 0;
};

class VardeenScript {
 public:
  explicit VardeenScript(const VardeenScriptData& script = {}) {
    Script() = script;
    LastSlot() = nullptr;
    fPrevious = orv::finding::SetVardeenMaker(&Make);
  }
  VardeenScript(const VardeenScript&) = delete;
  VardeenScript& operator=(const VardeenScript&) = delete;
  ~VardeenScript() {
    orv::finding::SetVardeenMaker(fPrevious);
    LastSlot() = nullptr;
  }

  static ScriptedVardeen* Last() { return LastSlot(); }

 private:
  static std::unique_ptr<orv::finding::Vardeen> Make() {
    auto made = std::make_unique<ScriptedVardeen>(Script());
    LastSlot() = made.get();
    return made;
  }
  static VardeenScriptData& Script() {
    static VardeenScriptData script;
    return script;
  }
  static ScriptedVardeen*& LastSlot() {
    static ScriptedVardeen* last = nullptr;
    return last;
  }

  orv::finding::VardeenMaker fPrevious = nullptr;
};

}  // namespace orv_test
