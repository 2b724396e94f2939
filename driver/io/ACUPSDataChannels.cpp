#include "driver/io/ACUPSDataChannels.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;

namespace {

void CloseFd(std::atomic<int>& fd) {
  int old = fd.exchange(-1);
  if (old != -1) ::close(old);
}

[[noreturn]] void ThrowWriteFailure() {
  throw AOrvException(-9783, "ABasicIOImpl::WriteTo - unable to write data");
}

}  // namespace

AUniCUPSDataChannelService::AUniCUPSDataChannelService(int outputFd) : fOutputFd(outputFd) {}

AUniCUPSDataChannelService::~AUniCUPSDataChannelService() { Close(); }

void AUniCUPSDataChannelService::Open() {
  if (IsOpened()) return;
  if (fOutputFd != -1) {
    int flags = ::fcntl(fOutputFd, F_GETFL);
    if (flags != -1) ::fcntl(fOutputFd, F_SETFL, flags | O_NONBLOCK);
  }
  Close();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  std::lock_guard<std::mutex> lock(fMutex);
  fControlRead.store(ends[0]);
  fControlWrite.store(ends[1]);
}

bool AUniCUPSDataChannelService::IsOpened() const { return fControlWrite.load() != -1; }

void AUniCUPSDataChannelService::Close() {
  if (fControlWrite.load() == -1 && fControlRead.load() == -1) return;
  // Closing the write end wakes a writer waiting in poll; it closes the
  // read end itself and lets the mutex go.
  CloseFd(fControlWrite);
  std::lock_guard<std::mutex> lock(fMutex);
  CloseFd(fControlRead);
}

void AUniCUPSDataChannelService::Write(const char* bytes, unsigned long length) {
  WriteCounted(bytes, length);
}

unsigned long AUniCUPSDataChannelService::WriteCounted(const char* bytes, unsigned long length) {
  unsigned long written = 0;
  if (fOutputFd == -1) throw AOrvInternalException("Write to device operation is not allowed.");
  std::unique_lock<std::mutex> lock(fMutex);
  while (written < length && IsOpened()) {
    pollfd fds[2] = {{fControlRead.load(), POLLIN, 0}, {fOutputFd, POLLOUT, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      ThrowWriteFailure();
    }
    if (fds[0].revents != 0) {
      // Cancelled: the remaining bytes are dropped.
      CloseFd(fControlRead);
      return written;
    }
    if (fds[1].revents & POLLNVAL) ThrowWriteFailure();
    if (fds[1].revents == 0) continue;
    lock.unlock();
    ssize_t count = ::write(fOutputFd, bytes + written, length - written);
    int error = errno;
    lock.lock();
    if (count < 0) {
      if (error == EAGAIN || error == EINTR) continue;
      ThrowWriteFailure();
    }
    written += static_cast<unsigned long>(count);
  }
  return written;
}

void AUniCUPSDataChannelService::Read(char*, unsigned long* length) {
  if (length != nullptr) *length = 0;
}

namespace {

std::atomic<ABiDiCUPSDataChannelService::BackChannelRead> gCupsBackChannelRead{nullptr};

// The library's back-channel read goes on to read(2) once its time-out has
// passed, which waits until the back end writes: it is called only when
// the back channel (fd 3) has something to read.
ssize_t ReadBackChannelWhenReady(char* buffer, size_t bytes, double timeout) {
  pollfd ready{3, POLLIN, 0};
  int result = ::poll(&ready, 1, static_cast<int>(timeout * 1000));
  if (result < 0) return -1;
  if (result == 0 || !(ready.revents & (POLLIN | POLLHUP))) {
    if (ready.revents & (POLLNVAL | POLLERR)) {
      errno = EBADF;
      return -1;
    }
    errno = EAGAIN;
    return -1;
  }
  return gCupsBackChannelRead.load()(buffer, bytes, 0.0);
}

ABiDiCUPSDataChannelService::BackChannelRead LookUpInProcess() {
  auto found = reinterpret_cast<ABiDiCUPSDataChannelService::BackChannelRead>(
      ::dlsym(RTLD_DEFAULT, "cupsBackChannelRead"));
  if (found == nullptr) return nullptr;
  gCupsBackChannelRead.store(found);
  return &ReadBackChannelWhenReady;
}

std::atomic<ABiDiCUPSDataChannelService::Lookup> gLookup{&LookUpInProcess};

}  // namespace

void ABiDiCUPSDataChannelService::SetLookupForTesting(Lookup lookup) {
  gLookup.store(lookup != nullptr ? lookup : &LookUpInProcess);
}

ABiDiCUPSDataChannelService::ABiDiCUPSDataChannelService(int outputFd)
    : ABiDiCUPSDataChannelService(outputFd, gLookup.load()()) {}

ABiDiCUPSDataChannelService::ABiDiCUPSDataChannelService(int outputFd, BackChannelRead read)
    : AUniCUPSDataChannelService(outputFd), fBackChannelRead(read) {
  if (fBackChannelRead == nullptr) {
    throw AOrvInternalException("cupsBackChannelRead is not found");
  }
}

void ABiDiCUPSDataChannelService::Read(char* buffer, unsigned long* length) {
  if (!IsOpened()) {
    throw AOrvException(-9782, "Connection is not opened or unexpectedly closed...");
  }
  errno = 0;
  ssize_t count = fBackChannelRead(buffer, *length, 0.01);
  if (count >= 0) {
    *length = static_cast<unsigned long>(count);
    return;
  }
  // Nothing arrived within the read's time-out.
  if (errno == EAGAIN || errno == ETIMEDOUT || errno == 0) {
    *length = 0;
    return;
  }
  throw AOrvException(-9782, "Failed to read data from device...");
}
