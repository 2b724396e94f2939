/*
 * Builds the paths of the maker's folders and bundles as strings below the installation root; none
 * of these functions tests whether the path exists.
 */
#include "scanner/services/ServicesPaths.h"

#include "platform/cf/OrvRoot.h"

namespace orv::services {

// Adds no separator, so `path` must begin with '/': root "/r" and "/Library" give "/r/Library".
std::string RootPath(const std::string& path) { return orv::GetOrvRoot() + path; }

std::string OrvaneSupportPath() { return RootPath("/Library/Application Support/Orvane"); }

std::string ScannerInfoBundlePath() {
  return OrvaneSupportPath() + "/Orv Scanvela Scanner/ScannerInfo.bundle";
}

std::string DevicesFolderPath() { return OrvaneSupportPath() + "/Devices"; }

std::string PlugInsFolderPath() { return OrvaneSupportPath() + "/Plugins"; }

std::string PhotoLibraryBundlePath() {
  return OrvaneSupportPath() + "/iPhoto Support/orv2ipho.bundle";
}

std::string HelpFolderPath() { return RootPath("/Library/Documentation/Help"); }

}  // namespace orv::services
