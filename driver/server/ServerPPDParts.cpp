/*
 * Fills the string table, localization roots before non-localizable files, then sends the proxy's
 * warnings to standard output.
 */
#include "driver/server/ServerPPDParts.h"

#include <iostream>

ARepositoryServer::APPDParts::APPDParts(const AServerOptions& options) {
  for (const std::string& root : options.localizationRoots) table.AddData(root.c_str(), nullptr);
  for (const std::string& file : options.nonLocalizableStrings)
    table.AddNonLocalizableStrings(file.c_str());
  proxy.SetWriteStream(std::cout);
}
