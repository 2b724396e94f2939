/*
 * Packs document paths into one open-documents event and waits for the receiver's answer, and
 * unpacks such an event on the other side. Both directions carry the first error through `err`,
 * which skips the remaining steps but not the disposal, so descriptors start out null.
 */
#include "platform/appleevents/HandOver.h"

namespace orv::ae {

OSErr HandOverDocuments(OSType signature, const std::vector<std::string>& paths,
                        long timeOutInTicks) {
  AEAddressDesc target{typeNull, nullptr};
  AppleEvent event{typeNull, nullptr};
  AEDescList list{typeNull, nullptr};
  OSErr err = AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  if (err == 0) {
    err = AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target, kAutoGenerateReturnID,
                             kAnyTransactionID, &event);
  }
  if (err == 0) err = AECreateList(nullptr, 0, false, &list);
  for (const std::string& path : paths) {
    // Index 0 appends, which keeps the documents in the caller's order.
    if (err == 0) err = PutFSRef(&list, 0, FSRef{path});
  }
  if (err == 0) err = AEPutParamDesc(&event, keyDirectObject, &list);
  AppleEvent reply{typeNull, nullptr};
  if (err == 0) {
    err = AESend(&event, &reply, kAEWaitReply, kAENormalPriority, timeOutInTicks, nullptr, nullptr);
  }
  AEDisposeDesc(&reply);
  AEDisposeDesc(&list);
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  return err;
}

OSErr DocumentsOf(const AppleEvent& event, std::vector<std::string>* paths) {
  if (paths == nullptr) return paramErr;
  paths->clear();
  AEDescList list{typeNull, nullptr};
  OSErr err = AEGetParamDesc(&event, keyDirectObject, typeAEList, &list);
  long count = 0;
  if (err == 0) err = AECountItems(&list, &count);
  // Items count from 1; a direct object that is a single file reference arrives here as a list of
  // one.
  for (long i = 1; err == 0 && i <= count; ++i) {
    FSRef ref;
    err = GetNthFSRef(&list, i, &ref);
    if (err == 0) paths->push_back(ref.path);
  }
  AEDisposeDesc(&list);
  // All or nothing: with a good first item and a bad second one, the path already added is taken
  // back.
  if (err != 0) paths->clear();
  return err;
}

}  // namespace orv::ae
