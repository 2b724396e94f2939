#pragma once
// The channel names of Core's data channels, in the order the channel
// factory lists them.

extern const char* const kDMPrintChannelName;           // "Print"
extern const char* const kDMConfigUploadChannelName;    // "ORV-CONFIGURATION-UPLOAD"
extern const char* const kDMConfigDownloadChannelName;  // "ORV-CONFIGURATION-DOWNLOAD"
extern const char* const kDMScanChannelName;            // "Scan"
extern const char* const kDMEchoChannelName;            // "Echo"
extern const char* const kDMEWSChannelName;             // "Embedded Web Server"
