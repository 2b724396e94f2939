#pragma once
// A counting iImageBuffer for the mosaic engine's tests: it keeps the live
// blocks and bytes, the peak of live bytes and the number of requests
// (GetBuffer and mosaic_new alike), and refuses the n-th request when told
// to. Optionally it answers a blank colour from get_initvalue.

#include "stitch/engine/ImageBuffer.h"

#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

namespace orv::stitch::test {

class CountingBuffer : public iImageBuffer {
 public:
  void* GetBuffer(int width, int height, int bytesPerPixel) override {
    const std::size_t bytes = BlockBytes(width, height, bytesPerPixel);
    if (bytes == 0) return nullptr;
    return Take(bytes);
  }
  void FreeBuffer(void* block) override { Give(block); }
  void* mosaic_new(unsigned long bytes) override { return Take(bytes); }
  void mosaic_delete(void* block) override { Give(block); }
  void* get_initvalue(int /*key*/, int /*bits*/) override {
    return blank_.empty() ? nullptr : blank_.data();
  }

  // Refuse request number n (1 is the first from now on); 0 refuses none.
  void RefuseRequest(long n) { refuse_ = n == 0 ? 0 : requests_ + n; }
  // The blank colour get_initvalue answers (the bytes of one pixel).
  void SetBlank(const void* pixel, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(pixel);
    blank_.assign(p, p + bytes);
  }
  void ResetCounts() {
    requests_ = 0;
    refuse_ = 0;
    peak_ = bytes_;
  }

  long requests() const { return requests_; }
  std::size_t liveBlocks() const { return live_.size(); }
  std::size_t liveBytes() const { return bytes_; }
  std::size_t peakBytes() const { return peak_; }
  bool refused() const { return refusedOnce_; }
  bool Owns(const void* block) const { return live_.count(const_cast<void*>(block)) != 0; }

  ~CountingBuffer() override {
    for (auto& [block, size] : live_) std::free(block);
  }

 private:
  void* Take(std::size_t bytes) {
    ++requests_;
    if (refuse_ != 0 && requests_ == refuse_) {
      refusedOnce_ = true;
      return nullptr;
    }
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) return nullptr;
    live_[block] = bytes;
    bytes_ += bytes;
    if (bytes_ > peak_) peak_ = bytes_;
    return block;
  }
  void Give(void* block) {
    if (block == nullptr) return;
    auto it = live_.find(block);
    if (it == live_.end()) {
      ++foreign_;
      return;
    }
    bytes_ -= it->second;
    live_.erase(it);
    std::free(block);
  }

  std::map<void*, std::size_t> live_;
  std::size_t bytes_ = 0;
  std::size_t peak_ = 0;
  long requests_ = 0;
  long refuse_ = 0;
  long foreign_ = 0;
  bool refusedOnce_ = false;
  std::vector<unsigned char> blank_;

 public:
  // Blocks given back that this buffer never handed out.
  long foreignFrees() const { return foreign_; }
};

}  // namespace orv::stitch::test
