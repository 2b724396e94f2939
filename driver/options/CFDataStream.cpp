#include "driver/options/CFDataStream.h"

#include <algorithm>
#include <limits>

#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

namespace {

[[noreturn]] void ThrowAlreadyOpened() {
  throw AOrvNotReadyException("The stream is already opened");
}
[[noreturn]] void ThrowNullBuffer() {
  throw AOrvBadParameterException("NULL pointer for a stream's buffer passed");
}

// Builds a stream and opens it; a failed Open releases it again.
template <class Stream, class Data>
Stream* CreateAndOpen(Data data) {
  Stream* stream = Stream::CreateStream(data);
  try {
    stream->Open();
  } catch (...) {
    stream->Release();
    throw;
  }
  return stream;
}

}  // namespace

// ---- read stream ----

void ACFDataReadStream::FinalConstruct(ACFDataReadStreamConstructParam* param) {
  CFRetain(param->source);
  source_.reset(param->source);
}

ACFDataReadStream* ACFDataReadStream::CreateStream(CFDataRef source) {
  if (source == nullptr) {
    ThrowNullBuffer();
  }
  ACFDataReadStreamConstructParam param{source};
  return ABasicClassFactory<ACFDataReadStream, ClassFactoryProtocol>::CreateObject(&param);
}

ACFDataReadStream* ACFDataReadStream::OpenStream(CFDataRef source) {
  return CreateAndOpen<ACFDataReadStream>(source);
}

void ACFDataReadStream::Open() {
  if (opened_) {
    ThrowAlreadyOpened();
  }
  if (!source_) {
    throw AOrvBadParameterException("No data source is set");
  }
  opened_ = true;
}

void ACFDataReadStream::OpenWithNewSource(CFDataRef source) {
  if (opened_) {
    ThrowAlreadyOpened();
  }
  if (source == nullptr) {
    ThrowNullBuffer();
  }
  CFRetain(source);
  source_.reset(source);
  position_ = 0;
  opened_ = true;
}

void ACFDataReadStream::TestOpened() const {
  if (!opened_) {
    throw AOrvNotReadyException("The stream is not opened");
  }
}

void ACFDataReadStream::Close() {
  if (!opened_) {
    return;
  }
  source_.reset();
  opened_ = false;
}

CFDataRef ACFDataReadStream::Read(unsigned long count) {
  TestOpened();
  long length = CFDataGetLength(source_.get());
  if (position_ >= length) {
    return nullptr;
  }
  unsigned long left = static_cast<unsigned long>(length - position_);
  long taken = static_cast<long>(std::min(count, left));
  CFDataRef data =
      CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(source_.get()) + position_, taken);
  position_ += taken;
  return data;
}

CFDataRef ACFDataReadStream::ReadAll() { return Read(std::numeric_limits<unsigned long>::max()); }

CFDataRef ACFDataReadStream::ReadAvailable() { return ReadAll(); }

bool ACFDataReadStream::IsEndOfStream() const {
  return !source_ || position_ >= CFDataGetLength(source_.get());
}

bool ACFDataReadStream::HasDataToRead() { return opened_ && !IsEndOfStream(); }

void ACFDataReadStream::MoveBufferPos(long delta) {
  if (opened_) {
    long moved = 0;
    if (__builtin_add_overflow(position_, delta, &moved)) {
      moved = delta > 0 ? std::numeric_limits<long>::max() : 0;
    }
    position_ = std::max(0L, moved);
  }
}

void ACFDataReadStream::Write(CFDataRef) {
  throw AOrvNotReadyException("The stream does not support write operation");
}

unsigned long ACFDataReadStream::WriteAvailable(CFDataRef) {
  throw AOrvNotReadyException("The stream does not support write operation");
}

// ---- write stream ----

void ACFDataWriteStream::FinalConstruct(ACFDataWriteStreamConstructParam* param) {
  SetBuffer(param->destination, true);
}

ACFDataWriteStream* ACFDataWriteStream::CreateStream(CFMutableDataRef destination) {
  ACFDataWriteStreamConstructParam param{destination};
  return ABasicClassFactory<ACFDataWriteStream, ClassFactoryProtocol>::CreateObject(&param);
}

ACFDataWriteStream* ACFDataWriteStream::OpenStream(CFMutableDataRef destination) {
  return CreateAndOpen<ACFDataWriteStream>(destination);
}

void ACFDataWriteStream::SetBuffer(CFMutableDataRef destination, bool retain) {
  if (retain && destination != nullptr) {
    CFRetain(destination);
  }
  destination_.reset(destination);
}

CFMutableDataRef ACFDataWriteStream::GetBufferCreateIfNeeded() {
  if (!destination_) {
    CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
    if (data == nullptr) {
      throw AOrvNotReadyException("Cannot perform local memory allocation");
    }
    SetBuffer(data, false);
  }
  return destination_.get();
}

void ACFDataWriteStream::Open() {
  if (opened_) {
    ThrowAlreadyOpened();
  }
  GetBufferCreateIfNeeded();
  opened_ = true;
}

void ACFDataWriteStream::OpenWithNewDestination(CFMutableDataRef destination) {
  if (opened_) {
    ThrowAlreadyOpened();
  }
  if (destination == nullptr) {
    ThrowNullBuffer();
  }
  SetBuffer(destination, true);
  opened_ = true;
}

void ACFDataWriteStream::TestOpened() const {
  if (!opened_) {
    throw AOrvNotReadyException("The stream is not opened");
  }
}

void ACFDataWriteStream::Close() {
  if (!opened_) {
    return;
  }
  Flush();
  SetBuffer(nullptr, false);
  opened_ = false;
}

void ACFDataWriteStream::Write(CFDataRef data) {
  if (data == nullptr) {
    return;
  }
  TestOpened();
  CFDataAppendBytes(destination_.get(), CFDataGetBytePtr(data), CFDataGetLength(data));
}

unsigned long ACFDataWriteStream::WriteAvailable(CFDataRef data) {
  if (data == nullptr) {
    return 0;
  }
  Write(data);
  return static_cast<unsigned long>(CFDataGetLength(data));
}

CFDataRef ACFDataWriteStream::Read(unsigned long) {
  throw AOrvNotReadyException("The stream does not support read operation");
}

CFDataRef ACFDataWriteStream::ReadAll() { return Read(0); }

CFDataRef ACFDataWriteStream::ReadAvailable() { return Read(0); }
