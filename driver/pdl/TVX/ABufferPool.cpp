#include "driver/pdl/TVX/ABufferPool.h"

#include <utility>

using com_orv_cups_tessel1_util_1_0::ABuffer;

ABuffer& ABufferPool::GetBuffer(std::size_t size) {
  if (fBuffers.empty() || fBuffers.front()->use_count() != 1) return IncrementCapacity(size);
  std::unique_ptr<ABuffer> buffer = std::move(fBuffers.front());
  fBuffers.pop_front();
  CheckAndFreeUnused();
  buffer->resize(size, false);
  fBuffers.push_back(std::move(buffer));
  return *fBuffers.back();
}

void ABufferPool::CheckAndFreeUnused() {
  while (fBuffers.size() >= fLimit && !fBuffers.empty() && fBuffers.front()->use_count() == 1) {
    fBuffers.pop_front();
  }
}

ABuffer& ABufferPool::IncrementCapacity(std::size_t size) {
  fBuffers.push_back(std::make_unique<ABuffer>(size));
  return *fBuffers.back();
}
