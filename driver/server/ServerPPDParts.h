#pragma once
// The server's parts that come from the PPD document model: the string
// table of "-localization-root" and "-non-localizable-strings" and the PPD
// writer's stream proxy (warning mode, writing to standard output).

#include <set>

#include "driver/ppd/model/AStreamWarningsProxy.h"
#include "driver/ppd/model/AStringTable.h"
#include "driver/server/ARepositoryServer.h"

struct ARepositoryServer::APPDParts {
  // Loads the tables the options name; a root or file that cannot be read
  // is a warning line, never a failure.
  explicit APPDParts(const AServerOptions& options);

  // The languages of the loaded tables, ascending.
  std::set<AOrvString> LanguageNames() const { return table.GetPossibleLanguageNames(); }

  AStringTable table;
  AStreamWarningsProxy proxy{true};
};
