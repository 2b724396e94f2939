#pragma once
// A zoning engine for tests of the image finders: each entry point answers
// the result and the full regions of its script, and the engine records the
// intake it was given (the image copied) and the calls made. While a
// GridaneScript lives, the zoning hook makes these; `Last()` is the record
// of the last one made, which outlives the engine. GridaneOracle.h answers
// a generated bed's truth instead.

#include "scanner/zoning/Gridane.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orv_test {

struct GridaneAnswer {
  std::int32_t result = 0;
  std::vector<orv::zoning::RegionFull> regions;
};

struct GridaneScriptData {
  std::int32_t intakeResult = 0;
  // By entry point: "PerformAnalysis", "CropToRectangle", "FindSlides",
  // "FindNegatives", "AnalyzePositiveStrips".
  std::map<std::string, GridaneAnswer> answers;
  double skew = 0.0;
};

// What a ScriptedGridane was given and did.
struct GridaneRecord {
  struct Intake {
    std::int32_t bitsPerPixel = 0, width = 0, height = 0, xResolution = 0, yResolution = 0;
    std::vector<std::uint8_t> image;
  };
  Intake fIntake;
  std::vector<orv::zoning::RegionFull> fRegions;  // the list as the finder left it
  std::vector<std::string> fCalls;
  std::vector<std::int32_t> fBackground;  // low, high of the crop
};

class ScriptedGridane : public orv::zoning::GridaneAnalysis {
 public:
  using Intake = GridaneRecord::Intake;

  ScriptedGridane(const GridaneScriptData& script, std::shared_ptr<GridaneRecord> record)
      : fScript(script),
        fRecord(std::move(record)),
        fIntake(fRecord->fIntake),
        fRegions(fRecord->fRegions),
        fCalls(fRecord->fCalls),
        fBackground(fRecord->fBackground) {}

  std::int32_t GridaneInternalizeScannerData(std::int32_t bitsPerPixel, std::int32_t width,
                                             std::int32_t height, std::int32_t xResolution,
                                             std::int32_t yResolution,
                                             const std::uint8_t* buffer) override {
    fCalls.push_back("Internalize");
    fIntake = Intake{bitsPerPixel, width, height, xResolution, yResolution, {}};
    if (buffer != nullptr && width > 0 && height > 0) {
      fIntake.image.assign(buffer, buffer + std::size_t(width) * std::size_t(height) *
                                                std::size_t(bitsPerPixel / 8));
    }
    return fScript.intakeResult;
  }
  std::int32_t GridanePerformAnalysis() override { return Run("PerformAnalysis"); }
  std::int32_t GridaneCropToRectangle(double& skew, std::int32_t low, std::int32_t high) override {
    fBackground = {low, high};
    skew = 0.0;
    return Run("CropToRectangle");
  }
  std::int32_t GridaneFindSlides() override { return Run("FindSlides"); }
  std::int32_t GridaneFindNegatives() override { return Run("FindNegatives"); }
  std::int32_t GridaneAnalyzePositiveStrips() override { return Run("AnalyzePositiveStrips"); }

  std::int32_t NumberOfFullRegions() const override { return std::int32_t(fRegions.size()); }
  orv::zoning::RegionFull& FullRegion(std::int32_t index) override {
    return fRegions.at(std::size_t(index));
  }
  double Skew() const override { return fScript.skew; }
  void RemoveFullRegion(std::int32_t index) override {
    fCalls.push_back("Remove " + std::to_string(index));
    fRegions.erase(fRegions.begin() + index);
  }
  std::int32_t GridaneRectangularizePolygonRegionFromBBox(std::int32_t index, std::int32_t xmin,
                                                          std::int32_t xmax, std::int32_t ymin,
                                                          std::int32_t ymax) override {
    fCalls.push_back("Rectangularize " + std::to_string(index));
    orv::zoning::RegionFull& r = fRegions.at(std::size_t(index));
    r.Xvertices = {xmin, xmax, xmax, xmin};
    r.Yvertices = {ymin, ymin, ymax, ymax};
    return 0;
  }

  GridaneScriptData fScript;
  std::shared_ptr<GridaneRecord> fRecord;
  Intake& fIntake;
  std::vector<orv::zoning::RegionFull>& fRegions;
  std::vector<std::string>& fCalls;
  std::vector<std::int32_t>& fBackground;

 private:
  std::int32_t Run(const std::string& entry) {
    fCalls.push_back(entry);
    const auto it = fScript.answers.find(entry);
    if (it == fScript.answers.end()) return 0;
    fRegions = it->second.regions;
    return it->second.result;
  }
};

// Makes every zoning engine a ScriptedGridane of `script` while it lives
// (a null maker with `none`).
class GridaneScript {
 public:
  explicit GridaneScript(const GridaneScriptData& script = {}, bool none = false) {
    Script() = script;
    LastSlot() = nullptr;
    fPrevious = orv::zoning::SetGridaneMaker(none ? nullptr : &Make);
  }
  GridaneScript(const GridaneScript&) = delete;
  GridaneScript& operator=(const GridaneScript&) = delete;
  ~GridaneScript() {
    orv::zoning::SetGridaneMaker(fPrevious);
    LastSlot() = nullptr;
  }

  // The record of the last engine made, or none.
  static GridaneRecord* Last() { return LastSlot().get(); }

 private:
  static std::unique_ptr<orv::zoning::GridaneAnalysis> Make() {
    LastSlot() = std::make_shared<GridaneRecord>();
    return std::make_unique<ScriptedGridane>(Script(), LastSlot());
  }
  static GridaneScriptData& Script() {
    static GridaneScriptData script;
    return script;
  }
  static std::shared_ptr<GridaneRecord>& LastSlot() {
    static std::shared_ptr<GridaneRecord> last;
    return last;
  }

  orv::zoning::GridaneMaker fPrevious = nullptr;
};

// A photo region as the zoning engine gives it: box (inclusive), type 2,
// skew in radians.
inline orv::zoning::RegionFull PhotoRegion(std::uint32_t xmin, std::uint32_t ymin,
                                           std::uint32_t xmax, std::uint32_t ymax,
                                           double skew = 0.0, std::int32_t type = 2,
                                           bool hidden = false) {
  orv::zoning::RegionFull r;
  r.Xmin = xmin;
  r.Ymin = ymin;
  r.Xmax = xmax;
  r.Ymax = ymax;
  r.Skew = skew;
  r.Regiontype = type;
  r.Hiddenflag = hidden;
  return r;
}

}  // namespace orv_test
