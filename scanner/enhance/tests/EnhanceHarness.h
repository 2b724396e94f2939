#pragma once
// The enhancement tests' frame: a picture of 16-bit samples from a
// function, its samples (lines beyond the edges repeat the edge line), and
// a stage pulled over it in bands of 1, 7 and 20 lines, which must agree.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/Transform.h"
#include "tests/support/scan/StageHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv_enhance_test {

struct Picture {
  TransformMap map;
  std::vector<std::uint8_t> rows;
};

inline Picture Make(IMAGE_TYPE type, int width, int height,
                    const std::function<int(int x, int y, int c)>& f) {
  Picture p{orv_test::MakeMap(type, kFormat16Bit, width, height), {}};
  p.rows = orv_test::Rows16(p.map, [&](std::int32_t x, std::int32_t y, std::int32_t c) {
    return static_cast<std::uint16_t>(std::clamp(f(x, y, c), 0, 65535));
  });
  return p;
}

inline std::uint16_t At(const Picture& p, int x, int y, int c) {
  y = std::clamp(y, 0, p.map.fHeight - 1);
  return reinterpret_cast<const std::uint16_t*>(
      p.rows.data() + y * p.map.fBytesPerRow)[x * p.map.fSamplesPerPixel + c];
}

inline orv_test::Pulled Bands(Transform& stage, cCollabMap* board, const Picture& p) {
  orv_test::Pulled result;
  bool have = false;
  for (std::int32_t band : {1, 7, 20}) {
    orv_test::ImageSource source(board, p.map, p.rows);
    stage.connectInput(&source);
    orv_test::Pulled out = orv_test::PullAll(&stage, band);
    stage.connectInput(nullptr);
    if (have) {
      EXPECT_EQ(out.rows, result.rows) << "band " << band;
      EXPECT_EQ(out.result, result.result) << "band " << band;
    } else {
      result = out;
      have = true;
    }
  }
  return result;
}

}  // namespace orv_enhance_test
