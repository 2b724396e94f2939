#pragma once
// The fake scanning application's script (README.md, FakePeer.cpp): one
// answer a triplet, in order.

#include <string>
#include <utility>
#include <vector>

#include "platform/twain/Twain.h"
#include "platform/twain/TwainWire.h"
#include "tests/twain-host/LaunchTablePlist.h"

namespace orv_test {

struct PeerStep {
  long result = TWRC_SUCCESS;
  long dataSize = 1000;
  orv::twain::Bytes data;
  orv::twain::Bytes image;  // written to ".TwainImage"
  bool die = false;         // ends without a reply
  int port = -1;            // a message id sent to "orvswds" after the reply
};

// One answer: the record's result and data size, the data item and the
// bytes of ".TwainImage".
inline PeerStep Answer(long result, long dataSize, orv::twain::Bytes data,
                       orv::twain::Bytes image = {}) {
  PeerStep step;
  step.result = result;
  step.dataSize = dataSize;
  step.data = std::move(data);
  step.image = std::move(image);
  return step;
}

inline std::string PeerScript(const std::vector<PeerStep>& steps) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
  for (const PeerStep& s : steps) {
    text += "<dict><key>Result</key><integer>" + std::to_string(s.result) +
            "</integer><key>DataSize</key><integer>" + std::to_string(s.dataSize) +
            "</integer><key>Data</key><data>" + PlistData(s.data) + "</data>";
    if (!s.image.empty()) text += "<key>Image</key><data>" + PlistData(s.image) + "</data>";
    if (s.die) text += "<key>Die</key><true/>";
    if (s.port >= 0) text += "<key>Port</key><integer>" + std::to_string(s.port) + "</integer>";
    text += "</dict>";
  }
  return text + "</array></plist>\n";
}

}  // namespace orv_test
