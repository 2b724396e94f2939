#pragma once
// The device-model accessor: how the driver reaches a printer outside the
// CUPS back end (service information for a device URI, a two-way data
// channel, the device ID and status templates).  Every handle is opaque and
// given back with DMEngineRelease.
//
// Transports by URI scheme:
//   socket://host[:port]   TCP, port 9100 when none is given;
//   usb://...              libusb-1.0 (printer class 7/1/2, bulk OUT/IN,
//                          GET_DEVICE_ID);
//   dnssd://, mdns://      resolved by Avahi, then TCP;
//   file:...               no device: no channel, no device ID;
// anything else has no service information (null).
//
// Run modes: in filter mode the CUPS back end owns the device; the device
// ID comes from the back end's side channel (fd 4) and reads from its back
// channel (fd 3).  In the other modes the accessor talks to the device
// itself.  The filter sets the mode before it opens a connection.
//
// Time-outs: connects, resolves and reads end after their time-out; writes
// loop until every byte is written or the connection fails.  Failures are
// results (null handles, negative counts), never exceptions, except where
// a call says so.
//
// Device ID over TCP: the answer to "@PJL INFO ID" put into the
// connection type's "device-id-template" (the caller passes the template
// with SetDeviceIDTemplate; without one the bare answer is the ID).
//
// Threads: the accessor and its handles may be used from several threads;
// each handle serialises its own calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/ABundle.h"

namespace com_orv_cups_tessel1_util_1_0 {

typedef void* DMEngineRef;

enum class DMRunMode {
  kTool,    // PPD generation, command server, tools: the accessor owns the device
  kFilter,  // a CUPS filter: the back end owns the device
};

class AZMFAccessorBundle {
 public:
  explicit AZMFAccessorBundle(const ABundle& driverBundle);
  virtual ~AZMFAccessorBundle();
  AZMFAccessorBundle(const AZMFAccessorBundle&) = delete;
  AZMFAccessorBundle& operator=(const AZMFAccessorBundle&) = delete;

  // The process's run mode (kTool until set).
  static void SetRunMode(DMRunMode mode);
  static DMRunMode GetRunMode();

  // Service information of a device URI, or null when no transport serves
  // it.
  DMEngineRef DMCreateServiceInfo(CFStringRef deviceURI);
  // The device-ID template of the connection type ("%@" is the answer).
  void SetDeviceIDTemplate(DMEngineRef serviceInfo, CFStringRef idTemplate);

  // A data channel for the service, or null.
  DMEngineRef DMCreateDataChannelEngine(DMEngineRef serviceInfo, int flags);
  void DMOpenDataChannel(DMEngineRef channel);
  void DMCloseDataChannel(DMEngineRef channel);
  bool DMIsOpenedDataChannel(DMEngineRef channel);
  // Bytes written: the whole length, or less when the connection failed.
  CFIndex DMWriteDataDataChannel(DMEngineRef channel, CFDataRef data, CFIndex length);
  // Bytes read into `buffer` (its length is set to them): more than 0, 0
  // when nothing came within `timeout` seconds, negative on error.
  CFIndex DMReadDataDataChannel(DMEngineRef channel, CFMutableDataRef buffer, CFIndex length,
                                double timeout);

  // A device-ID engine for the service, or null.
  DMEngineRef DMCreateDeviceIDEngine(DMEngineRef serviceInfo);
  // A new device-ID string (the caller releases it), or null when the
  // device gives none.
  CFStringRef DMCreateDeviceIDString(DMEngineRef engine, CFAllocatorRef allocator);

  // A status processor for the device, speaking the protocol the model's
  // status configuration names in "status-protocol" ("pjl-ustatus",
  // docs/device-status.md).  Another protocol, or a configuration without
  // one, raises AOrvInternalException "Unknown status protocol"; a URI no
  // transport serves raises AOrvInternalException "No status for this
  // device".  `engineInput` is kept for the processor (may be null).
  DMEngineRef DMCreateStatusTemplateProcessor(CFStringRef deviceURI, CFDictionaryRef configuration,
                                              CFDictionaryRef engineInput);
  // Asks the device again (tool modes) or takes what it sent since
  // (filter mode).  A reply that does not parse leaves every key unanswered
  // and raises AOrvException -9782 "The printer's status answer does not
  // parse"; in filter mode every session raises it until a block that
  // parses arrives.  No reply at all (tool modes) is no error: every key is
  // unanswered.
  void DMStatusTemplateStartNewSession(DMEngineRef processor, bool force);
  // The key's value in the current session as a new string, or null.
  CFTypeRef DMCreateStatusTemplateValueForKey(DMEngineRef processor, CFStringRef key);

  void DMEngineRelease(DMEngineRef handle);

 private:
  ABundle fBundle;
};

}  // namespace com_orv_cups_tessel1_util_1_0
