#pragma once
// PML: SNMP queries on a device of the services interface.

#include <cstdint>

#include "platform/servicesinterface/OrvServicesInterface.h"

struct PmlProtocolRecord;
struct PmlOidRecord;
struct PmlResultRecord;
struct PmlValueRecord;
using PmlProtocol = PmlProtocolRecord*;
using PmlOid = PmlOidRecord*;
using PmlResult = PmlResultRecord*;
using PmlValue = const PmlValueRecord*;

// Null when the device has no network address.
PmlProtocol PmlProtocolCreate(SIDevice device, int flags);
void PmlProtocolDestroy(PmlProtocol protocol);
// Non-zero when sysUpTime answers.
int PmlProtocolIsReachable(PmlProtocol protocol);
// Null when the text is malformed.
PmlOid PmlOidCreateWithCString(const char* dotted);
void PmlOidDestroy(PmlOid oid);
// 0 on success, with an owned result.
SIStatus PmlProtocolGetValue(PmlProtocol protocol, PmlOid oid, PmlResult* result);
void PmlResultDestroy(PmlResult result);
PmlValue PmlResultGetValue(PmlResult result);
// `*length` is on the way in the longest string taken, on the way out the
// string's length.  The string is given back with SIDeviceReleaseString.
char* PmlValueCopyString(PmlValue value, std::uint16_t* length);
// Copies at most `capacity` bytes; `*length` their count.
const std::uint8_t* PmlValueGetBinary(PmlValue value, std::uint16_t capacity, std::uint8_t* buffer,
                                      std::uint16_t* length);
