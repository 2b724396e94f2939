#include "scanner/engine/twain/TwainAppleEvent.h"

#include <string>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFMessagePort.h"
#include "platform/cf/CFString.h"
#include "platform/cf/LocalSocket.h"
#include "platform/twain/TwainWire.h"
#include "scanner/services/UtilsQRN.h"

namespace tw = orv::twain;

orv::ae::EventHandler TwainAppleEventHandler(TwainEventHandler& handler) {
  return [&handler](const AppleEvent& event, AppleEvent& reply) -> OSErr {
    AEDescList items;
    if (AEGetParamDesc(&event, keyDirectObject, typeAEList, &items) != 0) {
      return errAEWrongDataType;
    }
    std::uint8_t record[tw::kRecordSize];
    std::uint8_t data[tw::kMaxPayload];
    Size recordSize = 0;
    Size dataSize = 0;
    const OSErr got = AEGetNthPtr(&items, 1, tw::kRecordItemType, nullptr, nullptr, record,
                                  sizeof record, &recordSize);
    if (AEGetNthPtr(&items, 2, tw::kDataItemType, nullptr, nullptr, data, sizeof data, &dataSize) !=
        0) {
      dataSize = 0;
    }
    AEDisposeDesc(&items);
    // An item larger than its room is cut: the record then is not one, the
    // data is read within its bound.
    TwainReply answer;
    if (got != 0 || recordSize != static_cast<Size>(tw::kRecordSize) ||
        !handler.Handle(record, tw::kRecordSize, data,
                        static_cast<std::size_t>(std::min<Size>(dataSize, sizeof data)), &answer)) {
      return errAEWrongDataType;
    }
    std::uint8_t count[4];
    for (int i = 0; i < 4; ++i) count[i] = static_cast<std::uint8_t>(answer.imageBytes >> (8 * i));
    AEDescList out;
    AECreateList(nullptr, 0, false, &out);
    AEPutPtr(&out, 0, tw::kRecordItemType, answer.record.data(),
             static_cast<Size>(answer.record.size()));
    AEPutPtr(&out, 0, tw::kDataItemType, answer.data.data(), static_cast<Size>(answer.data.size()));
    AEPutPtr(&out, 0, tw::kImageCountItemType, count, sizeof count);
    const OSErr put = AEPutParamDesc(&reply, keyDirectObject, &out);
    AEDisposeDesc(&out);
    return put;
  };
}

bool SendToDataSourcePort(std::int32_t id) {
  orv::cf::CFHolder<CFMessagePortRef> port(CFMessagePortCreateRemote(nullptr, CFSTR("orvswds")));
  if (!port) return false;
  const SInt32 sent = CFMessagePortSendRequest(port.get(), id, nullptr, 0, 0, nullptr, nullptr);
  return sent == kCFMessagePortSuccess;
}

TwainFolders ApplicationTwainFolders() {
  TwainFolders folders;
  const std::string privateFolder = orv::cf::PrivateFolderPath();
  if (!privateFolder.empty()) folders.imageFile = privateFolder + "/" + tw::kImageFileName;
  orv::cf::CFHolder<CFURLRef> raw(UtilsQRN::GetRawFileURL());
  if (raw) {
    char path[4096];
    if (CFURLGetFileSystemRepresentation(raw.get(), true, reinterpret_cast<UInt8*>(path),
                                         sizeof path)) {
      folders.rawFile = path;
    }
  }
  return folders;
}
