#pragma once
// How components that are not renderers get command bytes for a key and
// send bytes to the device through a renderer's command path.

#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/AOrvString.h"

class IPDLCommandProvider {
 public:
  virtual ~IPDLCommandProvider() = default;
  // The bytes of the command `key` (empty for an unknown key).
  virtual com_orv_cups_tessel1_util_1_0::ABuffer GetPDLCommandForKey(
      const com_orv_cups_tessel1_util_1_0::AOrvString& key) = 0;
  // Sends `bytes` as one whole command; `key` names it for the reader.
  virtual void SendPDLCommandToDevice(const com_orv_cups_tessel1_util_1_0::AOrvString& key,
                                      const com_orv_cups_tessel1_util_1_0::ABuffer& bytes) = 0;
};
