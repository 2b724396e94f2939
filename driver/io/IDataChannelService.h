#pragma once
// A data channel: moves the job's bytes between the driver and the device.
// Failures are AOrvExceptions: -9782 for reads, -9783 for writes.

class IDataChannelService {
 public:
  virtual ~IDataChannelService() {}
  virtual void Open() = 0;
  // True while the channel can carry data.
  virtual bool IsOpened() const = 0;
  virtual void Close() = 0;
  // Writes all bytes (or gives up when the channel is cancelled).
  virtual void Write(const char* bytes, unsigned long length) = 0;
  // Write, telling how many bytes reached the device (fewer when the
  // channel was cancelled during the write).
  virtual unsigned long WriteCounted(const char* bytes, unsigned long length) {
    Write(bytes, length);
    return length;
  }
  // `length` goes in as the buffer's size and comes back as the bytes read.
  virtual void Read(char* buffer, unsigned long* length) = 0;
};
