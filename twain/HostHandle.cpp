/*
 * Builds handles in a single calloc block, so that one free() releases head and data, and moves
 * the contents of ordinary handles into such blocks.
 */
#include "twain/HostHandle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orv::twainsource {

namespace {

// The block's head; the data follows it.
struct HostHandleHead {
  Ptr master;
  Size size;
  std::uint64_t flags;
};
// The data begins right behind the head, at byte 24 of the block.
static_assert(sizeof(HostHandleHead) == 24);

}  // namespace

Handle NewHostHandle(std::size_t size) {
  if (!carbon::MayAllocate(std::int64_t(size))) return nullptr;
  void* block = std::calloc(1, sizeof(HostHandleHead) + size);
  if (block == nullptr) return nullptr;
  auto* head = static_cast<HostHandleHead*>(block);
  head->master = reinterpret_cast<Ptr>(head + 1);
  head->size = Size(size);
  // `master` is the first member, so this address is also the block's own, which is what makes
  // free() on the handle work.
  return &head->master;
}

Handle HostHandleFrom(Handle handle) {
  if (handle == nullptr) return nullptr;
  const std::size_t size = std::size_t(GetHandleSize(handle));
  Handle host = NewHostHandle(size);
  if (host != nullptr && size > 0) std::memcpy(*host, *handle, size);
  DisposeHandle(handle);
  return host;
}

}  // namespace orv::twainsource
