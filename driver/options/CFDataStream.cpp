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
  fSource.reset(param->source);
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
  if (fOpened) {
    ThrowAlreadyOpened();
  }
  if (!fSource) {
    throw AOrvBadParameterException("No data source is set");
  }
  fOpened = true;
}

void ACFDataReadStream::OpenWithNewSource(CFDataRef source) {
  if (fOpened) {
    ThrowAlreadyOpened();
  }
  if (source == nullptr) {
    ThrowNullBuffer();
  }
  CFRetain(source);
  fSource.reset(source);
  fPosition = 0;
  fOpened = true;
}

void ACFDataReadStream::TestOpened() const {
  if (!fOpened) {
    throw AOrvNotReadyException("The stream is not opened");
  }
}

void ACFDataReadStream::Close() {
  if (!fOpened) {
    return;
  }
  fSource.reset();
  fOpened = false;
}

CFDataRef ACFDataReadStream::Read(unsigned long count) {
  TestOpened();
  long length = CFDataGetLength(fSource.get());
  if (fPosition >= length) {
    return nullptr;
  }
  unsigned long left = static_cast<unsigned long>(length - fPosition);
  long taken = static_cast<long>(std::min(count, left));
  CFDataRef data =
      CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(fSource.get()) + fPosition, taken);
  fPosition += taken;
  return data;
}

CFDataRef ACFDataReadStream::ReadAll() { return Read(std::numeric_limits<unsigned long>::max()); }

CFDataRef ACFDataReadStream::ReadAvailable() { return ReadAll(); }

bool ACFDataReadStream::IsEndOfStream() const {
  return !fSource || fPosition >= CFDataGetLength(fSource.get());
}

bool ACFDataReadStream::HasDataToRead() { return fOpened && !IsEndOfStream(); }

void ACFDataReadStream::MoveBufferPos(long delta) {
  if (fOpened) {
    long moved = 0;
    if (__builtin_add_overflow(fPosition, delta, &moved)) {
      moved = delta > 0 ? std::numeric_limits<long>::max() : 0;
    }
    fPosition = std::max(0L, moved);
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
  fDestination.reset(destination);
}

CFMutableDataRef ACFDataWriteStream::GetBufferCreateIfNeeded() {
  if (!fDestination) {
    CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
    if (data == nullptr) {
      throw AOrvNotReadyException("Cannot perform local memory allocation");
    }
    SetBuffer(data, false);
  }
  return fDestination.get();
}

void ACFDataWriteStream::Open() {
  if (fOpened) {
    ThrowAlreadyOpened();
  }
  GetBufferCreateIfNeeded();
  fOpened = true;
}

void ACFDataWriteStream::OpenWithNewDestination(CFMutableDataRef destination) {
  if (fOpened) {
    ThrowAlreadyOpened();
  }
  if (destination == nullptr) {
    ThrowNullBuffer();
  }
  SetBuffer(destination, true);
  fOpened = true;
}

void ACFDataWriteStream::TestOpened() const {
  if (!fOpened) {
    throw AOrvNotReadyException("The stream is not opened");
  }
}

void ACFDataWriteStream::Close() {
  if (!fOpened) {
    return;
  }
  Flush();
  SetBuffer(nullptr, false);
  fOpened = false;
}

void ACFDataWriteStream::Write(CFDataRef data) {
  if (data == nullptr) {
    return;
  }
  TestOpened();
  CFDataAppendBytes(fDestination.get(), CFDataGetBytePtr(data), CFDataGetLength(data));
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
