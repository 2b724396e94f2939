/*
 * Stands in for the neighbours of a link under test, as its next link and as its connection.
 * ARecordingLink stores calls under one mutex and its getters return copies, so a test can look
 * while another thread is still writing. Its public settings are read without that lock, apart
 * from failWrites in ToDevice, and are written directly, so set them before a second thread uses
 * the link.
 */
#pragma once
// Doubles for the I/O link tests: a link that records what reaches it, and
// a connection that answers nothing.

#include <mutex>
#include <string>
#include <vector>

#include "driver/io/AIOInterface.h"
#include "driver/io/IIOConnection.h"
#include "platform/orvutils/ABucket.h"

// A next link that records every run and flush, and reports the sizes and
// time-outs a test gives it.
class ARecordingLink : public AIOInterface {
 public:
  // One ToDevice call. The bytes are copied by length, so zero bytes survive and the caller may
  // reuse its buffer.
  struct Run {
    std::string bytes;
    CmdState state;
  };

  // Goes through the class factory with all three construction parameters null, and returns the
  // concrete type so that a test can reach the settings and records.
  static ARecordingLink* Make() {
    AConstructParam param{nullptr, nullptr, nullptr};
    return ABasicClassFactory<ARecordingLink, KeyClassFactoryProtocol>::CreateObject(&param);
  }

  void ToDevice(const char* bytes, unsigned long length, CmdState state) override {
    std::lock_guard<std::mutex> lock(fMutex);
    // Thrown before anything is stored, so a failed run appears in neither Runs nor Stream.
    if (failWrites) throw com_orv_cups_tessel1_util_1_0::AOrvException(-9783, "recorded failure");
    fRuns.push_back({std::string(bytes, length), state});
    // The runs keep the call boundaries and the stream joins them: "ab" then "c" gives two runs
    // but the stream "abc".
    fStream.append(bytes, length);
  }
  void FlushIO(bool final) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fFlushes.push_back(final);
  }
  void OnCancelPrinting(bool ioBlocked) override {
    std::lock_guard<std::mutex> lock(fMutex);
    fCancels.push_back(ioBlocked);
  }
  void CloseIO() override {
    std::lock_guard<std::mutex> lock(fMutex);
    ++fCloses;
    // The mutex is still held here and is not recursive, so nothing called from the base close may
    // come back into a method that locks it.
    AIOInterface::CloseIO();
  }
  unsigned long GetMaxIOBufferSize() const override { return capacity; }
  unsigned long GetReservedBufferSize() const override { return reserve; }
  unsigned long GetCommunicationTimeout() const override { return idleTimeout; }
  unsigned long GetReservedBytesNumberToSendAfterTimeout() const override { return perIdle; }

  std::vector<Run> Runs() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fRuns;
  }
  std::string Stream() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fStream;
  }
  std::vector<bool> Flushes() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fFlushes;
  }
  std::vector<bool> Cancels() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCancels;
  }
  int Closes() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCloses;
  }

  unsigned long capacity = 4096;
  unsigned long reserve = 16;
  unsigned long idleTimeout = 180000000;
  unsigned long perIdle = 1;
  bool failWrites = false;

 private:
  mutable std::mutex fMutex;
  std::vector<Run> fRuns;
  std::string fStream;
  std::vector<bool> fFlushes;
  std::vector<bool> fCancels;
  int fCloses = 0;
};

// A connection that only has to exist.
class ANullConnection : public IIOConnection {
 public:
  // The counts are constant and Release destroys nothing, so an instance can live on the stack or
  // at file scope and must outlast the links that use it.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void InitializeForJob(com_orv_cups_tessel1_util_1_0::ABucket&,
                        const com_orv_cups_tessel1_util_1_0::AOrvString&,
                        IStatusInterpreter*) override {}
  void OpenIO(com_orv_cups_tessel1_util_1_0::ABucket&) override {}
  void CloseIO(com_orv_cups_tessel1_util_1_0::ABucket&) override {}
  // Pointers come back null and objects empty, so this suits only links that do not depend on what
  // their connection answers.
  IIOInterface* GetIOInterface() override { return nullptr; }
  const IConnectionInfo* GetConnectionInfo() const override { return nullptr; }
  com_orv_cups_tessel1_util_1_0::AOrvString GetIOInterfaceXMLFactoryKey() const override {
    return {};
  }
  com_orv_cups_tessel1_util_1_0::ABundle GetDriverBundle() const override { return {}; }
  com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterModel() const override { return {}; }
  com_orv_cups_tessel1_util_1_0::AOrvString GetPrinterURIString() const override { return {}; }
  CFDictionaryRef GetPrinterAddressDictionary() const override { return nullptr; }
};
