#pragma once
// The launching layer of the scanning application (docs/launching.md), in
// place of Launch Services, the Process Manager, the open-documents event,
// Internet Config and Apple Help:
//
//   LaunchTypes.h     Pascal strings, FSRef and FSSpec (absolute paths),
//                     result codes
//   Files.h           references from and to paths and URLs
//   LaunchTable.h     the table from creator codes to Debian programs
//   LaunchServices.h  applications by creator, creators and display names
//                     of files, four-character codes, icon references
//   Processes.h       this user's running applications, LaunchApplication,
//                     the open-documents event, xdg-open
//   InternetConfig.h  the helper program of a URL scheme (xdg-mime)
//   AppleHelp.h       help pages

#include "platform/launch/AppleHelp.h"
#include "platform/launch/Files.h"
#include "platform/launch/InternetConfig.h"
#include "platform/launch/LaunchServices.h"
#include "platform/launch/LaunchTable.h"
#include "platform/launch/LaunchTypes.h"
#include "platform/launch/Processes.h"
