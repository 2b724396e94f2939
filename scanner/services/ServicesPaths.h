#pragma once
// Where the application's services find the system's folders and the
// maker's bundles: the paths the system gives them, below the installation
// root (ORV_ROOT).

#include <string>

namespace orv::services {

// <root>/Library/Application Support/Orvane
std::string OrvaneSupportPath();
// The scanner-info bundle.
std::string ScannerInfoBundlePath();
// The folder of the installed devices' files.
std::string DevicesFolderPath();
// The maker's plug-ins folder (all-in-one finder and destinations).
std::string PlugInsFolderPath();
// The photo library's plug-in.
std::string PhotoLibraryBundlePath();
// The system's Help folder.
std::string HelpFolderPath();
// <root> followed by `path` (an absolute path as the system names it).
std::string RootPath(const std::string& path);

}  // namespace orv::services
