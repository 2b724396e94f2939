#pragma once
// Stage doubles for tests of the stage framework and of stages:
//
// - RecordingStage: a software stage that passes lines through and writes
//   each framework call ("<name>.preInit", "<name>.postGetImage 3", offers
//   "<name>.offer <control kind>") into a shared log; the result of each
//   hook and the answers to offers come from the test.
// - CodedSource: the head of a pipe delivering coordinate-coded 16-bit
//   lines (Sample(x, y, channel)) of a given image type and size; it can
//   end early (fewer lines than it announces) or fail at a line. Its term
//   leaves its output height at the lines it delivered.

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace orv_test {

using CallLog = std::vector<std::string>;

// The name of a control's kind.
inline std::string ControlKind(const TscanControl* control) {
  if (control == nullptr) return "none";
  if (dynamic_cast<const TgeomControl*>(control) != nullptr) return "geom";
  if (dynamic_cast<const ThalfControl*>(control) != nullptr) return "half";
  if (dynamic_cast<const TimtypControl*>(control) != nullptr) return "imtyp";
  if (dynamic_cast<const TlutControl*>(control) != nullptr) return "lut";
  if (dynamic_cast<const TcompressionControl*>(control) != nullptr) return "compression";
  return "other";
}

class RecordingStage : public TransformSW {
 public:
  RecordingStage(cCollabMap* board, std::string name, CallLog* log)
      : TransformSW(board), fName(std::move(name)), fLog(log) {}

  // The result a hook ("preInit", "postInit", "preGetImage", "postGetImage",
  // "preTerm", "postTerm") gives; 0 unless set.
  std::map<std::string, std::int16_t> fResults;
  // The answers to offers, in order; 2 once they are used up.
  std::deque<std::int16_t> fAnswers;

  std::int16_t preInit() override { return Hook("preInit"); }
  std::int16_t postInit() override { return Hook("postInit"); }
  std::int16_t preGetImage(std::int32_t* count, Tbuffer*) override {
    return Hook("preGetImage " + std::to_string(*count));
  }
  std::int16_t postGetImage(std::int32_t* count, Tbuffer* out) override {
    const std::int16_t base = TransformSW::postGetImage(count, out);
    const std::int16_t mine = Hook("postGetImage " + std::to_string(*count));
    return base != 0 ? base : mine;
  }
  std::int16_t preTerm() override { return Hook("preTerm"); }
  std::int16_t postTerm() override { return Hook("postTerm"); }
  std::int16_t delegateToHW(TscanControl* control) override {
    fLog->push_back(fName + ".offer " + ControlKind(control));
    if (fAnswers.empty()) return 2;
    const std::int16_t answer = fAnswers.front();
    fAnswers.pop_front();
    return answer;
  }

 private:
  std::int16_t Hook(const std::string& call) {
    fLog->push_back(fName + "." + call);
    const auto it = fResults.find(call.substr(0, call.find(' ')));
    return it != fResults.end() ? it->second : 0;
  }

  std::string fName;
  CallLog* fLog;
};

class CodedSource : public TransformSW {
 public:
  // A sample's value: its column, row and channel, coded.
  static std::uint16_t Sample(std::int32_t x, std::int32_t y, std::int32_t channel) {
    return static_cast<std::uint16_t>((y * 509 + x * 7 + channel * 20011) & 0xFFFF);
  }

  // `type` is a 16-bit type (9 RGB, 19 gray, 11 and 20 with infrared).
  CodedSource(cCollabMap* board, IMAGE_TYPE type, std::int32_t width, std::int32_t height)
      : TransformSW(board) {
    fOutputMap.format(kFormat16Bit);
    fOutputMap.type(type);
    fOutputMap.width(width);
    fOutputMap.height(height);
    fOutputMap.fXResolution = fOutputMap.fYResolution = 300;
    fInputMap = fOutputMap;
    fHeight = height;
  }

  // Delivers only `lines` lines, or fails with `error` once line `at` is
  // asked for.
  std::int32_t fEndAfter = -1;
  std::int32_t fFailAt = -1;
  std::int16_t fError = 0;
  std::int32_t fDelivered = 0;
  std::vector<std::int32_t> fRequests;

  std::int16_t init() override {
    fDelivered = 0;
    fOutputMap.height(fHeight);
    return Transform::init();
  }
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    if (count == nullptr || *count < 0) return 22;
    fRequests.push_back(*count);
    const std::int32_t last = fEndAfter >= 0 ? fEndAfter : fHeight;
    const std::int32_t lines = std::max(0, std::min(*count, last - fDelivered));
    const std::int32_t samples = fOutputMap.fSamplesPerPixel;
    for (std::int32_t i = 0; i < lines; ++i) {
      const std::int32_t y = fDelivered + i;
      if (y == fFailAt) return fError;
      std::uint16_t* line = out->buf16(0, i);
      for (std::int32_t x = 0; x < fOutputMap.fWidth; ++x) {
        for (std::int32_t c = 0; c < samples; ++c) line[x * samples + c] = Sample(x, y, c);
      }
    }
    fDelivered += lines;
    fLinesDelivered += lines;
    *count = lines;
    return 0;
  }
  std::int16_t postTerm() override {
    fOutputMap.height(fDelivered);
    return 0;
  }

 private:
  std::int32_t fHeight = 0;
};

}  // namespace orv_test
