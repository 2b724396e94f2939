// The bundle studionotice.action: its principal class StudioNotice. A run
// tells the photo studio (signature 'OVSd', the launch table's row "Orv
// Lumetta Studio", outside the suite) about each picture file of the job:
// 'fRam'/'fNew' with the folder and the file, then 'fRam'/'addF' with the
// folder, each sent without a reply and followed by a launch of the studio
// when it was sent. Then the job's thread pauses for 2 s on the suite's
// clock. Nothing is reported: a notice that cannot be sent is lost.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "actions/runtime/OrvAction.h"
#include "actions/runtime/OrvActionData.h"
#include "actions/runtime/OrvActionJob.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/appleevents/AppleEvents.h"
#include "platform/carbon/Timer.h"
#include "platform/foundation/NSObject.h"

namespace {

using orv::actions::OrvAction;
using orv::actions::OrvActionData;
using orv::actions::OrvActionJob;

constexpr OSType kStudioSignature = 0x4F565364;    // 'OVSd'
constexpr AEEventClass kStudioClass = 0x6652616D;  // 'fRam'
constexpr AEEventID kNewFiles = 0x664E6577;        // 'fNew'
constexpr AEEventID kAddFolder = 0x61646446;       // 'addF'
constexpr char kStudioName[] = "Orv Lumetta Studio";
// The pause after the notices, in ticks of 1/60 s.
constexpr UInt32 kPauseTicks = 120;

// The file reference of an object that is there, as a descriptor; false
// (nothing made) for a path that names nothing or is not absolute.
bool DescriptorForFSRefUsingPath(const std::string& path, AEDesc* result) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  return orv::ae::CreateFSRefDesc(FSRef{path}, result) == noErr;
}

// Appends the descriptor's data as an item of its type.
bool AppendDescriptor(AEDescList* list, const AEDesc& desc) {
  std::string data(static_cast<std::size_t>(AEGetDescDataSize(&desc)), '\0');
  return AEGetDescData(&desc, data.data(), static_cast<Size>(data.size())) == noErr &&
         AEPutPtr(list, 0, desc.descriptorType, data.data(), static_cast<Size>(data.size())) ==
             noErr;
}

// Builds the event with `directObject`, sends it and, when every step
// succeeded, launches the studio.
void SendAppleEventToStudio(AEEventClass eventClass, AEEventID eventID,
                            const AEDesc& directObject) {
  const OSType signature = kStudioSignature;
  AEAddressDesc target{typeNull, nullptr};
  if (AECreateDesc(typeApplSignature, &signature, sizeof signature, &target) != noErr) return;
  AppleEvent event{typeNull, nullptr};
  bool sent = false;
  if (AECreateAppleEvent(eventClass, eventID, &target, kAutoGenerateReturnID, kAnyTransactionID,
                         &event) == noErr &&
      AEPutParamDesc(&event, keyDirectObject, &directObject) == noErr) {
    sent = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr) ==
           noErr;
  }
  AEDisposeDesc(&event);
  AEDisposeDesc(&target);
  if (sent) NSWorkspace::SharedWorkspace().LaunchApplication(kStudioName);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// 'fNew' with [folder, file], then 'addF' with the folder: each on its own,
// the failure of the first keeping nothing from the second.
void SendStitchedImageToStudio(const std::string& path) {
  const std::string folder = FolderOf(path);
  AEDesc folderRef{typeNull, nullptr}, fileRef{typeNull, nullptr};
  const bool haveFolder = DescriptorForFSRefUsingPath(folder, &folderRef);
  const bool haveFile = DescriptorForFSRefUsingPath(path, &fileRef);
  AEDescList list{typeNull, nullptr};
  if (haveFolder && haveFile && AECreateList(nullptr, 0, false, &list) == noErr) {
    if (AppendDescriptor(&list, folderRef) && AppendDescriptor(&list, fileRef))
      SendAppleEventToStudio(kStudioClass, kNewFiles, list);
  }
  if (haveFolder) SendAppleEventToStudio(kStudioClass, kAddFolder, folderRef);
  AEDisposeDesc(&list);
  AEDisposeDesc(&fileRef);
  AEDisposeDesc(&folderRef);
}

class StudioNotice final : public OrvAction {
 public:
  std::string ClassName() const override { return "StudioNotice"; }

  PlistValue RunWithInput(OrvActionJob& job, const std::shared_ptr<OrvAction>&,
                          std::shared_ptr<NSError>&) override {
    for (const PlistValue& value : job.Data()) {
      const auto item = std::dynamic_pointer_cast<OrvActionData>(value.AsObject());
      if (!item) continue;
      if (const std::optional<std::string> path = item->GetURL()) SendStitchedImageToStudio(*path);
    }
    UInt32 finalTicks = 0;
    Delay(kPauseTicks, &finalTicks);
    return {};
  }

  bool IsValid(std::shared_ptr<NSError>&) override { return true; }
};

}  // namespace

extern "C" int OrvActionBundleRegister(std::uint32_t abiVersion, const char* bundlePath) {
  if (abiVersion != 1) return -1;
  NSRegisterClass(
      "StudioNotice", [] { return std::make_shared<StudioNotice>(); }, bundlePath);
  return 0;
}
