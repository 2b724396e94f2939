#pragma once
// The Apple-event subset of the suite: descriptors, lists of items, events
// addressed by application signature, and AESend waiting for the reply.
// Events travel over a Unix stream socket of the signature in the private
// per-user folder, served by the receiver's EventServer (EventServer.h);
// docs/twain-bridge.md ("Transport") is the wire.
//
// What travels of an event: its class, id and return id, and its direct
// object (keyDirectObject): a list of items of plain data (AEPutPtr), or
// one descriptor of plain data. No other parameter, attribute or coercion
// exists here (but a plain direct object asked for as a list, which gives
// a list of one): AEGetNthPtr answers errAECoercionFail for an item of
// another type than the one asked (typeWildCard takes any). A file
// reference (typeFSRef) holds its absolute path (FSRef of LaunchTypes.h).

#include "platform/carbon/MacTypes.h"
#include "platform/launch/LaunchTypes.h"

#include <cstddef>
#include <string>

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;
typedef SInt32 AESendMode;
typedef SInt16 AESendPriority;

struct OpaqueAEDataStorage;
typedef OpaqueAEDataStorage* AEDataStorage;

// A descriptor: its type and its data (null for typeNull). Every
// descriptor made here is disposed of with AEDisposeDesc.
struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
typedef AEDesc AEDescList;
typedef AEDesc AEAddressDesc;
typedef AEDesc AppleEvent;

enum : DescType {
  typeNull = 0x6E756C6C,           // 'null'
  typeWildCard = 0x2A2A2A2A,       // '****'
  typeAEList = 0x6C697374,         // 'list'
  typeAppleEvent = 0x61657674,     // 'aevt'
  typeApplSignature = 0x7369676E,  // 'sign'
  typeFSRef = 0x66737266,          // 'fsrf'
};
enum : AEKeyword { keyDirectObject = 0x2D2D2D2D };  // '----'
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };
enum : AESendMode { kAENoReply = 0x00000001, kAEWaitReply = 0x00000003 };
enum : AESendPriority { kAENormalPriority = 0 };
// A time-out for a send that waits for nothing (kAENoReply).
enum : long { kNoTimeOut = -2 };

// With paramErr (MacTypes.h), procNotFound, connectionInvalid and
// errAEEventNotHandled (LaunchTypes.h).
enum : OSErr {
  errAECoercionFail = -1700,
  errAEDescNotFound = -1701,
  errAENotAEDesc = -1704,
  errAEWrongDataType = -1703,
  errAEReplyNotValid = -1709,
  errAETimeout = -1712,
  errAEIllegalIndex = -1719,
};

// A descriptor of `type` holding a copy of `size` bytes.
OSErr AECreateDesc(DescType type, const void* data, Size size, AEDesc* result);
// An empty list (factoring and records are not kept: both must be 0/false).
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord,
                   AEDescList* result);
OSErr AEDisposeDesc(AEDesc* desc);
// Copies the descriptor (and its items).
OSErr AEDuplicateDesc(const AEDesc* desc, AEDesc* result);
OSErr AECountItems(const AEDescList* list, long* count);
// Puts an item at `index` (1-based; 0 or count + 1 appends; an index in
// the list replaces that item).
OSErr AEPutPtr(AEDescList* list, long index, DescType type, const void* data, Size size);
// Copies at most `maximumSize` bytes of item `index` (1-based); `actualSize`
// gets the item's whole size. Any out argument may be null.
OSErr AEGetNthPtr(const AEDescList* list, long index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* data, Size maximumSize, Size* actualSize);
Size AEGetDescDataSize(const AEDesc* desc);
OSErr AEGetDescData(const AEDesc* desc, void* data, Size maximumSize);

// An event to the application of `target` (a typeApplSignature
// descriptor). kAutoGenerateReturnID gives the event a return id of its own.
OSErr AECreateAppleEvent(AEEventClass eventClass, AEEventID eventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result);
// Only keyDirectObject is kept, with a list or a descriptor of plain data
// (errAEWrongDataType else: another keyword, an event, a null descriptor).
OSErr AEPutParamDesc(AppleEvent* event, AEKeyword keyword, const AEDesc* desc);
// A copy of the direct object; errAEDescNotFound when the event has none,
// errAECoercionFail when it is not of `desiredType` (typeWildCard takes
// any; typeAEList takes a plain one as a list of one item).
OSErr AEGetParamDesc(const AppleEvent* event, AEKeyword keyword, DescType desiredType,
                     AEDesc* result);
OSErr AEGetEventClass(const AppleEvent* event, AEEventClass* eventClass);
OSErr AEGetEventID(const AppleEvent* event, AEEventID* eventID);

typedef Boolean (*AEIdleUPP)(void* event, long* sleepTime, void** mouseRgn);
typedef Boolean (*AEFilterUPP)(void* event, long returnID, long transactionID,
                               const AEAddressDesc* sender);

// Sends the event to its target's socket. kAEWaitReply waits for the
// reply, at most `timeOutInTicks` (1/60 s, above 0: there is no endless
// wait); kAENoReply returns once the event is written (the receiver sends
// no reply; `reply`, which may be null, is a null descriptor), with a
// time-out above 0 or kNoTimeOut. The priority and both procedures are not
// used. Results: the reply's error (0: `reply` holds the reply, whose
// direct object is what the handler put; always 0 for kAENoReply),
// procNotFound when no server of the signature accepts, connectionInvalid
// when the peer closes (or refuses this user) before its reply or before
// the event was written, errAETimeout when the time passes, paramErr for
// another time (kNoTimeOut with kAEWaitReply too), another mode, or an
// event above the message bound.
OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, long timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);

namespace orv::ae {

// The bound of one message's body, in bytes.
inline constexpr std::size_t kMaxMessageSize = 4096;
// The most items of one event's direct object.
inline constexpr std::size_t kMaxItems = 16;

// The socket of `signature`'s event server: "ae-" and the signature's four
// characters (or its eight hexadecimal digits when one is outside
// A-Z a-z 0-9 . _ -) in the private per-user folder; empty when that
// folder cannot be had.
std::string SocketPathForSignature(OSType signature);
// The private per-user folder of SocketPathForSignature: made and checked
// (ours, mode 0700, not a link) the first time it is asked for this $TMPDIR
// and effective user, then remembered, since no other user can replace a
// folder of ours of mode 0700. Empty when it cannot be had.
std::string CheckedPrivateFolder();
// AESend to the server at `path` rather than to the event's target (a
// null `reply`: without waiting for one, as below).
OSErr SendToSocket(const std::string& path, const AppleEvent* event, AppleEvent* reply,
                   long timeOutInTicks);
// AESend to `signature`'s server: on the connection kept from the previous
// request when there is one (its path was checked when it was made), else on
// a new one to SocketPathForSignature. A null `reply` sends the event
// without waiting for one (kAENoReply).
OSErr SendToSignature(OSType signature, const AppleEvent* event, AppleEvent* reply,
                      long timeOutInTicks);

// File references as descriptors and list items (typeFSRef): the data is
// the reference's absolute path, its bytes without a terminator. paramErr
// for a path that is not absolute or holds a 0 byte.
OSErr CreateFSRefDesc(const FSRef& ref, AEDesc* result);
OSErr PutFSRef(AEDescList* list, long index, const FSRef& ref);
// The reference a typeFSRef descriptor or item holds: errAECoercionFail for
// another type or data that is no absolute path; the list's errors else.
OSErr GetFSRef(const AEDesc* desc, FSRef* ref);
OSErr GetNthFSRef(const AEDescList* list, long index, FSRef* ref);
// Whether AESend keeps a connection to `signature`'s server (in this
// process's private folder) that the server has not closed: the server is
// there without a new connection being made to it.
bool KeepsConnectionTo(OSType signature);

}  // namespace orv::ae
