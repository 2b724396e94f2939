// Decoding a packed 1 MiB profile-like text from memory, beside zlib's
// uncompress of the same text deflated at level 6 (bytes_per_second of the
// decoded text; goal: a ratio of 0.3 or more).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "scanner/device/profile/Huff.h"
#include "tools/spfpack/SpfEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Sections of a full profile: names, then rows of matrix values.
const std::string& ProfileText() {
  static const std::string text = [] {
    std::string t;
    const char* names[] = {"SLIDE",           "FB",         "FBCOEFFS_2",
                           "SHARP_SMOOTH_2",  "DEFAULTS",   "JPEG_QFACTOR_24",
                           "EXCLUSION_AREAS", "DESTREAK_FB"};
    for (unsigned section = 0; t.size() < orv::scandevice::kMaxProfileText; ++section) {
      t += "// section ";
      t += std::to_string(section);
      t += "\r\n";
      t += names[section % 8];
      t += "\r\n";
      for (unsigned row = 0; row < 3; ++row) {
        for (unsigned v = 0; v < 3; ++v) {
          const unsigned x = (section * 7919u + row * 104729u + v * 1299709u) % 20000u;
          t += std::to_string(double(x) / 1000.0 - 10.0).substr(0, 7) + " ";
        }
        t += "\r\n";
      }
    }
    t.resize(orv::scandevice::kMaxProfileText);
    return t;
  }();
  return text;
}

void spf_decode_1MiB(benchmark::State& state) {
  const auto packed = orv::spfpack::EncodeProfile(ProfileText());
  for (auto _ : state) {
    CHuff huff;
    orv::scandevice::MemoryByteSource source(packed->data(), packed->size());
    if (huff.HuffDecode(source) != CHuff::kDone) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(huff.Text());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ProfileText().size()));
}
BENCHMARK(spf_decode_1MiB);

void spf_decode_1MiB_reference(benchmark::State& state) {
  const std::string& text = ProfileText();
  uLongf deflatedSize = compressBound(uLong(text.size()));
  std::vector<Bytef> deflated(deflatedSize);
  compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), 6);
  std::vector<Bytef> out(text.size() + 1);
  for (auto _ : state) {
    uLongf outSize = uLongf(out.size());
    if (uncompress(out.data(), &outSize, deflated.data(), deflatedSize) != Z_OK) {
      state.SkipWithError("uncompress failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(spf_decode_1MiB_reference);

}  // namespace
