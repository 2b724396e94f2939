#pragma once
// The server's parts that come from the PPD document model: the string
// table of "-localization-root" and "-non-localizable-strings" and the PPD
// writer's stream proxy.  Kept behind this one record so the rest of the
// server does not depend on how they are built.

#include <set>
#include <string>
#include <vector>

#include "driver/server/ARepositoryServer.h"

struct ARepositoryServer::APPDParts {
  // Loads the tables the options name.
  explicit APPDParts(const AServerOptions& options);

  AStreamWarningsProxy& Proxy();
  const AStringTable& Table() const;
  // The languages of the loaded tables, ascending.
  std::set<AOrvString> LanguageNames() const;

  std::vector<std::string> localizationRoots;
  std::vector<std::string> nonLocalizableStrings;
};
