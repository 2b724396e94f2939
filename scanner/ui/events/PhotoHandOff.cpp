/*
 * Tells another application, addressed by its signature, about a folder and the files in it,
 * through Apple events that ask for no reply. HandOverToPhotoStudio first polls the local socket
 * until a connection succeeds, then sends the folder event and after it the file list. Both
 * senders build their event with MakeStudioEvent and post it with SendWithoutReply, while
 * OwnedDesc releases the descriptors on every early return.
 */
#include "scanner/ui/events/PhotoHandOff.h"

#include "platform/carbon/Timer.h"
#include "platform/cf/LocalSocket.h"
#include "platform/launch/Files.h"
#include "platform/win32compat/Win32Misc.h"

#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orv::scanevents {
namespace {

// A descriptor disposed of when it goes.
class OwnedDesc {
 public:
  OwnedDesc() = default;
  // Not copyable: two owners would dispose of the same descriptor data.
  OwnedDesc(const OwnedDesc&) = delete;
  OwnedDesc& operator=(const OwnedDesc&) = delete;
  ~OwnedDesc() { AEDisposeDesc(&fDesc); }
  // Overloaded so that `&desc` hands the Apple Event calls the inner AEDesc, both to fill it and
  // to read it.
  AEDesc* operator&() { return &fDesc; }

 private:
  // Starts as a null descriptor, so the destructor has a valid one to dispose of even when a call
  // failed before filling it.
  AEDesc fDesc{typeNull, nullptr};
};

OSErr MakeStudioEvent(AEEventID id, OwnedDesc& target, OwnedDesc& event) {
  const OSType signature = kPhotoStudioSignature;
  const OSErr made = AECreateDesc(typeApplSignature, &signature, sizeof signature, &target);
  if (made != noErr) return made;
  return AECreateAppleEvent(kPhotoStudioClass, id, &target, kAutoGenerateReturnID,
                            kAnyTransactionID, &event);
}

OSErr SendWithoutReply(OwnedDesc& event, OwnedDesc& directObject) {
  // Putting a parameter under a key already present replaces it, which lets SendFRImageList reuse
  // one event for its shorter lists.
  const OSErr put = AEPutParamDesc(&event, keyDirectObject, &directObject);
  if (put != noErr) return put;
  return AESend(&event, nullptr, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
}

}  // namespace

void ShowFRFolder(CFURLRef folder) {
  FSRef ref;
  if (!CFURLGetFSRef(folder, &ref)) return;
  OwnedDesc target, event, directObject;
  if (MakeStudioEvent(kShowFolderEvent, target, event) != noErr) return;
  if (orv::ae::CreateFSRefDesc(ref, &directObject) != noErr) return;
  SendWithoutReply(event, directObject);
}

OSErr SendFRImageList(CFURLRef folder, std::span<const FSSpec> files) {
  OwnedDesc target, event, list;
  const OSErr made = MakeStudioEvent(kNewFilesEvent, target, event);
  if (made != noErr) return made;
  const OSErr created = AECreateList(nullptr, 0, false, &list);
  if (created != noErr) return created;
  FSRef folderRef;
  if (!CFURLGetFSRef(folder, &folderRef)) return noErr;
  // The form has the folder first: a list without it is not sent.
  const OSErr putFolder = orv::ae::PutFSRef(&list, 0, folderRef);
  if (putFolder != noErr) return putFolder;
  // Mirrors what went into the list, folder at index 0, so that shorter lists can be rebuilt
  // without resolving the files again.
  std::vector<FSRef> listed{folderRef};
  for (const FSSpec& file : files) {
    FSRef ref;
    OSErr error = FSpMakeFSRef(&file, &ref);
    if (error == noErr) error = orv::ae::PutFSRef(&list, 0, ref);
    if (error != noErr) {
      // Size 1 means only the folder is in, so the very first file failed.
      if (listed.size() == 1) return error;
      break;
    }
    listed.push_back(ref);
  }
  OSErr sent = SendWithoutReply(event, list);
  // An event above the message's bounds (items, bytes) is refused before
  // anything is written: the list ends earlier, the folder and one file
  // at least.
  for (std::size_t count = listed.size() - 1; sent == paramErr && count >= 2; --count) {
    // A fresh list for each try. With the folder and 10 files listed, the first retry has count
    // 10: the folder and 9 files. Any result other than paramErr ends the loop.
    OwnedDesc shorter;
    if (AECreateList(nullptr, 0, false, &shorter) != noErr) break;
    for (std::size_t i = 0; i < count; ++i) orv::ae::PutFSRef(&shorter, 0, listed[i]);
    sent = SendWithoutReply(event, shorter);
  }
  return sent;
}

bool PhotoStudioAccepts() {
  const std::string path = orv::ae::SocketPathForSignature(kPhotoStudioSignature);
  if (path.empty()) return false;
  const int fd = orv::cf::ConnectLocal(path);
  if (fd < 0) return false;
  ::close(fd);
  // The connection is only a probe, closed with nothing written; the sends do not use it.
  return true;
}

OSErr HandOverToPhotoStudio(CFURLRef folder, std::span<const FSSpec> files) {
  const UInt32 start = TickCount();
  while (!PhotoStudioAccepts()) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks. The probe comes before this test, so a studio already serving costs no wait.
    if (TickCount() - start >= kPhotoStudioWaitTicks) {
      ATLTRACE("photo studio 'OVSd' not serving after %u ticks: nothing sent, %zu files kept\n",
               unsigned(kPhotoStudioWaitTicks), files.size());
      return procNotFound;
    }
    Delay(1, nullptr);
  }
  ShowFRFolder(folder);
  return SendFRImageList(folder, files);
}

}  // namespace orv::scanevents
