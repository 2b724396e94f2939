#pragma once
// The simulated scanner's script of the application tests: product 0x0401
// connected, its device with the convolution and dither entries its model
// class sends before each scan, the image of coordinate codes; the device
// applies the tone tables it is sent, as the scanner does.

namespace orv_test {

inline constexpr const char* kSimulatedScannerScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>connected</key><array><integer>1025</integer></array>"
    "<key>products</key><dict><key>1025</key><dict><key>entries</key><dict>"
    "<key>convolution</key><dict/><key>dither</key><dict/></dict>"
    "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>"
    "</dict></dict></dict></plist>\n";

}  // namespace orv_test
