#include "driver/pdl/TVX/ABufferPool.h"

using com_orv_cups_tessel1_util_1_0::ABuffer;

ABuffer& ABufferPool::GetBuffer(std::size_t size) {
  for (std::size_t i = 0; i < fBuffers.size(); ++i) {
    ABuffer& buffer = *fBuffers[i];
    if (buffer.use_count() == 1) {
      buffer.resize(size, true);  // no zero-fill: the content is unspecified
      CheckAndFreeUnused(i + 1);
      return buffer;
    }
  }
  return IncrementCapacity(size);
}

void ABufferPool::CheckAndFreeUnused(std::size_t start) {
  for (std::size_t i = start; i < fBuffers.size() && fBuffers.size() > fLimit;) {
    if (fBuffers[i]->use_count() == 1) {
      fBuffers.erase(fBuffers.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

ABuffer& ABufferPool::IncrementCapacity(std::size_t size) {
  fBuffers.push_back(std::make_unique<ABuffer>(size));
  return *fBuffers.back();
}
