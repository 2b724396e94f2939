#pragma once
// One harness for tests of stages and chains: a source double holding an
// image of any type and format in memory, a chain of stages behind it, and
// a recording sink that pulls the chain in bands of a chosen height and
// keeps what came out.
//
//   orv_test::ImageSource source(&board, map, rows);
//   TscaleX scale(&board);
//   orv_test::Chain chain{&source, &scale};
//   orv_test::Pulled out = orv_test::PullAll(chain.last(), 7);
//   EXPECT_EQ(out.result, 0);
//   // out.map, out.rows: the output map and its rows, as delivered

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/pipeline/TransformMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace orv_test {

// The head of a pipe: delivers the rows it was given (the map's bytes per
// row each), as many as asked, until they are gone. Its term leaves its
// output height at the rows it delivered. The map's x and y scale are 100,
// as the scanner's source sets them.
class ImageSource : public TransformSW {
 public:
  ImageSource(cCollabMap* board, const TransformMap& map, std::vector<std::uint8_t> rows)
      : TransformSW(board), fRows(std::move(rows)) {
    fOutputMap = map;
    fOutputMap.fXScale = fOutputMap.fYScale = 100;
    fInputMap = fOutputMap;
    fHeight = map.fHeight;
  }

  // Fails with `error` once a band reaches row `at`.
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
    const std::int64_t bytes = fOutputMap.fBytesPerRow;
    const auto available =
        static_cast<std::int32_t>(bytes > 0 ? std::int64_t(fRows.size()) / bytes - fDelivered : 0);
    const std::int32_t lines =
        std::max(0, std::min(*count, std::min(available, fHeight - fDelivered)));
    if (fFailAt >= 0 && fDelivered + lines > fFailAt) return fError;
    for (std::int32_t i = 0; i < lines; ++i) {
      std::memcpy(out->buf8(0, i), fRows.data() + (fDelivered + i) * bytes, std::size_t(bytes));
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
  std::vector<std::uint8_t> fRows;
  std::int32_t fHeight = 0;
};

// Connects the stages in order, the first at the head.
class Chain {
 public:
  Chain(std::initializer_list<Transform*> stages) : fStages(stages) {
    for (std::size_t i = 1; i < fStages.size(); ++i) fStages[i]->connectInput(fStages[i - 1]);
  }
  Transform* last() const { return fStages.back(); }

 private:
  std::vector<Transform*> fStages;
};

// What the sink saw: the first failing result (0 when none), the output
// map after init and after term, the rows delivered and the bands' sizes.
struct Pulled {
  std::int16_t initResult = 0;
  std::int16_t result = 0;
  std::int16_t termResult = 0;
  TransformMap map;
  TransformMap termMap;
  std::vector<std::uint8_t> rows;
  std::vector<std::int32_t> bands;
  std::int32_t lines = 0;

  const std::uint16_t* Row16(std::int32_t y) const {
    return reinterpret_cast<const std::uint16_t*>(rows.data() + std::int64_t(y) * map.fBytesPerRow);
  }
  const std::uint8_t* Row8(std::int32_t y) const {
    return rows.data() + std::int64_t(y) * map.fBytesPerRow;
  }
};

// init, getImage in bands of `band` lines until a band brings none (or
// fails, or `maxLines` came), then term.
inline Pulled PullAll(Transform* last, std::int32_t band, std::int32_t maxLines = 1 << 20) {
  Pulled pulled;
  pulled.initResult = last->init();
  pulled.map = *last->getOutputMap();
  if (pulled.initResult == 0) {
    Tbuffer buffer(&pulled.map);
    if (!buffer.resize(band)) {
      pulled.result = 2;
    }
    // The rows the map announces in one block, up to 256 MiB (a map may
    // announce more than ever comes).
    const std::int64_t announced =
        std::int64_t(std::min(pulled.map.fHeight, maxLines)) * std::max(pulled.map.fBytesPerRow, 0);
    if (announced > 0 && announced <= (std::int64_t(1) << 28)) {
      pulled.rows.reserve(std::size_t(announced));
    }
    while (pulled.result == 0 && pulled.lines < maxLines) {
      std::int32_t count = band;
      pulled.result = last->getImage(&count, &buffer);
      if (pulled.result != 0 || count <= 0) break;
      pulled.bands.push_back(count);
      const std::int64_t bytes = std::int64_t(count) * pulled.map.fBytesPerRow;
      pulled.rows.insert(pulled.rows.end(), buffer.data(), buffer.data() + bytes);
      pulled.lines += count;
    }
  }
  pulled.termResult = last->term();
  pulled.termMap = *last->getOutputMap();
  return pulled;
}

// A pull as a scan's sink makes it: the same reads as PullAll, each band
// handed on and not kept (what a pass costs, without a copy of its rows).
struct Drained {
  std::int16_t result = 0;
  std::int32_t lines = 0;
  IMAGE_TYPE type = 0;
};
inline Drained Drain(Transform* last, std::int32_t band) {
  Drained drained;
  drained.result = last->init();
  TransformMap map = *last->getOutputMap();
  drained.type = map.fType;
  if (drained.result == 0) {
    Tbuffer buffer(&map);
    if (!buffer.resize(band)) drained.result = 2;
    while (drained.result == 0) {
      std::int32_t count = band;
      drained.result = last->getImage(&count, &buffer);
      if (drained.result != 0 || count <= 0) break;
      drained.lines += count;
    }
  }
  const std::int16_t term = last->term();
  if (drained.result == 0) drained.result = term;
  return drained;
}

// A pull's result: the first failure of its init, its reads and its term
// (0: none).
inline std::int32_t FirstFailure(const Pulled& pulled) {
  if (pulled.initResult != 0) return pulled.initResult;
  if (pulled.result != 0) return pulled.result;
  return pulled.termResult;
}

// A map of the type, format, size and resolution given.
inline TransformMap MakeMap(IMAGE_TYPE type, IMAGE_FORMAT format, std::int32_t width,
                            std::int32_t height, std::int32_t dpi = 300) {
  TransformMap map;
  map.format(format);
  map.type(type);
  map.width(width);
  map.height(height);
  map.fXResolution = map.fYResolution = dpi;
  return map;
}

// Rows of 16-bit samples from a function of (x, y, channel).
template <class F>
std::vector<std::uint8_t> Rows16(const TransformMap& map, F sample) {
  std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * std::size_t(map.fHeight));
  for (std::int32_t y = 0; y < map.fHeight; ++y) {
    auto* line = reinterpret_cast<std::uint16_t*>(rows.data() + std::int64_t(y) * map.fBytesPerRow);
    for (std::int32_t x = 0; x < map.fWidth; ++x) {
      for (std::int32_t c = 0; c < map.fSamplesPerPixel; ++c) {
        line[x * map.fSamplesPerPixel + c] = sample(x, y, c);
      }
    }
  }
  return rows;
}

}  // namespace orv_test
