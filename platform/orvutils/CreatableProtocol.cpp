#include "platform/orvutils/CreatableProtocol.h"

#include <new>

namespace com_orv_cups_tessel1_util_1_0 {

void* CreatableProtocol::operator new(std::size_t size) {
  void* block = OrvGlobalAlloc(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void CreatableProtocol::operator delete(void* block) noexcept { OrvGlobalFree(block, 0); }

}  // namespace com_orv_cups_tessel1_util_1_0
