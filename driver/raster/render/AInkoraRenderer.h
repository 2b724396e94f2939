#pragma once
// The renderer of printers whose job and page framing is described by named
// command sequences of the printer model: it holds the job's command
// provider (keys to bytes) and the command keys that open and close a job
// and a page.  Concrete renderers build their brackets from these; this
// class leaves the brackets and PrintBand to them.
//
// Failures of the command provider, the sequence provider or the command
// sender pass to the caller; a missing sequence fails before any of the
// job-begin commands is sent.

#include <cstddef>

#include "driver/pdl/IPDLServer.h"
#include "driver/raster/render/ARenderer.h"
#include "driver/raster/render/IPDLCommandProvider.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/AutoResource.h"

class IPDLProvider;

class AInkoraRenderer : public ARenderer, public IPDLCommandProvider {
 public:
  AInkoraRenderer() = default;
  ~AInkoraRenderer() override = default;

  void FinalConstruct(AConstructParam* param);

  // --- IPDLCommandProvider
  com_orv_cups_tessel1_util_1_0::ABuffer GetPDLCommandForKey(
      const com_orv_cups_tessel1_util_1_0::AOrvString& key) override;
  void SendPDLCommandToDevice(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                              const com_orv_cups_tessel1_util_1_0::ABuffer& bytes) override;

  virtual IPDLProvider* GetPDLProvider();
  // Fill `out` (emptied first) with the keys of the job's opening sequences
  // in sending order, or of its closing one.
  virtual void GetJobBeginCommandKeys(com_orv_cups_tessel1_util_1_0::AArray& out);
  virtual void GetJobEndCommandKeys(com_orv_cups_tessel1_util_1_0::AArray& out);
  // The page lists, asked once per job (again while the model's list is
  // empty).
  virtual const com_orv_cups_tessel1_util_1_0::AArray& GetPageBeginCommandKeys();
  virtual const com_orv_cups_tessel1_util_1_0::AArray& GetPageEndCommandKeys();

  // Each key becomes one whole command, in order.
  void EmitCommand(CFStringRef key);
  void EmitCommands(const com_orv_cups_tessel1_util_1_0::AArray& keys);
  void EmitCommands(const CFStringRef* keys, std::size_t count);
  void EmitCommands(const com_orv_cups_tessel1_util_1_0::AOrvString* keys, std::size_t count);

 protected:
  IPDLServer* GetCommandProvider() const { return fCommandProvider.get(); }

 private:
  void EmitKey(const com_orv_cups_tessel1_util_1_0::AOrvString& key);
  void FillFromSequence(const char* sequence, com_orv_cups_tessel1_util_1_0::AArray& keys);

  com_orv_cups_tessel1_util_1_0::AutoResource<IPDLServer> fCommandProvider;
  com_orv_cups_tessel1_util_1_0::AArray fPageBeginKeys;
  com_orv_cups_tessel1_util_1_0::AArray fPageEndKeys;
};
