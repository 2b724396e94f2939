#pragma once
// Service URIs: the parser turns a URI text into the properties a service
// record keeps (keys of DMServiceKeys.h); the generator writes the URI of a
// record that has none.
//
// Forms read (the scheme in any letter case):
//   usb://VENDOR/MODEL?serial=SERIAL[&...]                  USB
//   mdns://NAME._pdl-datastream._tcp.local.[/...]           Rendezvous
//   bluetooth://MAC[?vendor=V&product=P]                    Bluetooth
//   vessik://IP:MODEL/INTERFACE%3aMAC                       ORVIP
//   orvip://HOST[:PORT][/]?model=M&mac=AABBCCDDEEFF&ifid=I[&v=V]  ORVIP
//   socket|ipp|lpd://HOST[:PORT][/vendor=V&product=P]       IP, IPP, LPD
//
// Every form may carry user information ("ipp://alice:secret@host/q"): it
// is dropped before anything else is read, so no record, generated URI or
// log line holds it.  HOST may be an IPv6 literal, bare ("fe80::1", no
// port then) or in brackets ("[fe80::1]:9101").
//
// The generator writes ORVIP records in the orvip form and socket records
// with their port, so that every URI it writes reads back to the record's
// values and reaches the same device.
//
// A URI is split at its separators first and each piece freed of its
// percent escapes after, so a model name holding "/", "?", "&" or ":"
// survives.  Query items ("serial=", "vendor=", "product=") match at an
// item's start, in any letter case.  No host name is looked up: a socket
// URI naming a host keeps the name as IPAddress and as deviceName.  A MAC
// address of the orvip form comes out as six lower-case pairs joined by
// "." ("00.1b.78.0a.05.ff").  A URI naming a vendor passes only for "orv"
// or "orvane" (any case); one without a vendor passes.

#include <optional>
#include <string>
#include <string_view>

#include "devicemodel/services/ADMServiceInfo.h"
#include "platform/foundation/PlistValue.h"

class ADMServiceURIParser {
 public:
  // Empties the components, then parses; true when the URI was read (its
  // connection type is then under "connectionType").  Failures are logged
  // ("debug" for an unknown scheme, "warnings" for a malformed URI or a
  // vendor of another maker); text that is no URL fails silently.
  bool ParseURI(std::string_view uri);
  // The components of the last ParseURI; nothing when there are none.
  std::optional<PlistValue::Dictionary> Components() const;

 private:
  PlistValue::Dictionary fComponents;
};

class ADMServiceURIGenerator {
 public:
  // The URI of the record by its connection type; nothing for no record,
  // an unknown type, IPP and LPD (no generated form) or a record without
  // the values its form needs (logged at "debug").
  std::optional<std::string> GenerateURIForServiceInfo(const ADMDeviceInfo* info) const;
};

namespace orv::dm {

// "aabbccddeeff" (12 characters, either case) as "aa.bb.cc.dd.ee.ff";
// nothing for any other length.
std::optional<std::string> DottedMACAddress(std::string_view twelve);

// `uri` without the user information of its authority (what comes before
// the last "@" between "://" and the next "/", "?" or "#"):
// "ipp://alice:pw@host:631/q" becomes "ipp://host:631/q".
std::string WithoutUserInfo(std::string_view uri);

}  // namespace orv::dm
