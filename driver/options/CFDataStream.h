#pragma once
// Byte streams over memory: ACFDataReadStream reads an immutable Core
// Foundation data object, ACFDataWriteStream appends to a mutable one.  Both
// are reference-counted components made directly through their factories
// (count 1, owned by the caller).  A stream is closed or open: construction
// leaves it closed; Open... opens it (refused while open); Close drops the
// data object; the last Release closes it.
//
// Read streams reopened on a new source start reading at offset 0.
//
// Errors (a failed operation leaves the stream as it was):
//   AOrvNotReadyException "The stream is already opened" / "The stream is not
//     opened" / "The stream does not support write operation" / "The stream
//     does not support read operation" / "Cannot perform local memory allocation"
//   AOrvBadParameterException "No data source is set" / "NULL pointer for a
//     stream's buffer passed"
//   AOrvInternalException "CRAlloc failed"
// Threads: only the retain count is guarded; one thread uses a stream.

#include "driver/registry/AClassFactory.h"
#include "platform/cf/CFData.h"
#include "platform/orvutils/CF_auto_ptr.h"

class IStream : public com_orv_cups_tessel1_util_1_0::CreatableProtocol {
 public:
  virtual void Close() = 0;
  // Up to `count` bytes as a new data object (caller releases), or null at
  // the end.
  virtual CFDataRef Read(unsigned long count) = 0;
  virtual CFDataRef ReadAll() = 0;
  virtual CFDataRef ReadAvailable() = 0;
  virtual bool IsEndOfStream() const = 0;
  virtual bool HasDataToRead() = 0;
  virtual void Write(CFDataRef data) = 0;
  // The number of bytes taken.
  virtual unsigned long WriteAvailable(CFDataRef data) = 0;
  virtual bool CanWrite() = 0;
  virtual void Flush() = 0;

 protected:
  ~IStream() override {}
};

struct ACFDataReadStreamConstructParam {
  CFDataRef source;
};

struct ACFDataWriteStreamConstructParam {
  CFMutableDataRef destination;  // may be null
};

class ACFDataReadStream : public ACreatable<IStream, ACFDataReadStreamConstructParam*> {
 public:
  // A new closed stream over the data (not null).
  static ACFDataReadStream* CreateStream(CFDataRef source);
  // CreateStream, then Open.
  static ACFDataReadStream* OpenStream(CFDataRef source);

  void Close() override;
  CFDataRef Read(unsigned long count) override;
  CFDataRef ReadAll() override;
  CFDataRef ReadAvailable() override;
  bool IsEndOfStream() const override;
  bool HasDataToRead() override;
  void Write(CFDataRef data) override;
  unsigned long WriteAvailable(CFDataRef data) override;
  bool CanWrite() override { return false; }
  void Flush() override {}

  void Open();
  void OpenWithNewSource(CFDataRef source);
  bool IsOpened() const { return fOpened; }
  void TestOpened() const;
  // The source, not retained.
  CFDataRef GetBuffer() const { return fSource.get(); }
  long GetBufferPos() const { return fPosition; }
  // Moves the read position while open; never below 0.
  void MoveBufferPos(long delta);
  void SetOpenFlag() { fOpened = true; }
  void ClearOpenFlag() { fOpened = false; }

  void FinalConstruct(ACFDataReadStreamConstructParam* param);
  void Finalize() { Close(); }

 private:
  bool fOpened = false;
  long fPosition = 0;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFDataRef> fSource;
};

class ACFDataWriteStream : public ACreatable<IStream, ACFDataWriteStreamConstructParam*> {
 public:
  // A new closed stream; a null destination is made on Open.
  static ACFDataWriteStream* CreateStream(CFMutableDataRef destination);
  static ACFDataWriteStream* OpenStream(CFMutableDataRef destination);

  void Close() override;
  CFDataRef Read(unsigned long count) override;
  CFDataRef ReadAll() override;
  CFDataRef ReadAvailable() override;
  bool IsEndOfStream() const override { return true; }
  bool HasDataToRead() override { return false; }
  void Write(CFDataRef data) override;
  unsigned long WriteAvailable(CFDataRef data) override;
  bool CanWrite() override { return fOpened; }
  void Flush() override {}

  // The destination, made (and owned by the stream) when there is none.
  CFMutableDataRef GetBufferCreateIfNeeded();
  void Open();
  void OpenWithNewDestination(CFMutableDataRef destination);
  bool IsOpened() const { return fOpened; }
  void TestOpened() const;
  // The destination, not retained.
  CFMutableDataRef GetBuffer() const { return fDestination.get(); }
  // A new destination, retained when `retain` is true; the old one is released.
  void SetBuffer(CFMutableDataRef destination, bool retain);
  void SetOpenFlag() { fOpened = true; }
  void ClearOpenFlag() { fOpened = false; }

  void FinalConstruct(ACFDataWriteStreamConstructParam* param);
  void Finalize() { Close(); }

 private:
  bool fOpened = false;
  com_orv_cups_tessel1_util_1_0::CF_auto_ptr<CFMutableDataRef> fDestination;
};
