/*
 * Tells the model check which command keys a PCL server class handles and which keys a paper
 * source leads to. The key maps are built on first use from the servers' own tables and then
 * shared, the TVX map starting as a copy of the PCL one.
 */
#include "tools/modelcheck/PDLHandlerKeys.h"

namespace orv_modelcheck {
namespace {

template <std::size_t N>
void Add(const APCLCommandKey (&keys)[N], std::map<std::string, int>& out) {
  // emplace leaves an existing entry alone, so the first count added for a key stays.
  for (const APCLCommandKey& key : keys) out.emplace(key.key, key.parameters);
}

const std::map<std::string, int>& PCLKeys() {
  static const std::map<std::string, int> keys = [] {
    std::map<std::string, int> all;
    Add(kPCLCommandKeys, all);
    return all;
  }();
  return keys;
}

const std::map<std::string, int>& TVXKeys() {
  static const std::map<std::string, int> keys = [] {
    // A key found in both tables keeps its count from kPCLCommandKeys, because that one is already
    // in the map.
    std::map<std::string, int> all = PCLKeys();
    Add(kTVXPCLCommandKeys, all);
    return all;
  }();
  return keys;
}

}  // namespace

// The name must match exactly. The pointer leads to a static map, so the caller must not delete
// it.
const std::map<std::string, int>* PDLHandlerKeys(const std::string& className) {
  if (className == "APCLServer") return &PCLKeys();
  if (className == "ATVXPCLServer") return &TVXKeys();
  return nullptr;
}

ASourceKeys SourceKeys(const std::string& sourceName) {
  static const std::map<std::string, ASourceKeys> sources = {
      {"Tray1", {"pdl-media-source-tray-one", ""}},
      {"Tray2", {"pdl-media-source-tray-two", ""}},
      {"Hagaki", {"pdl-media-source-hagaki", ""}},
      {"ManualFeed", {"pdl-media-source-manual-feed", ""}},
      {"RearManualFeed", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
      {"Autoselect", {"pdl-media-source-auto-select", ""}},
      {"UpperThenLower", {"pdl-media-source-upper-then-lower", "pdl-media-source-auto-pick"}},
      {"LowerThenUpper", {"pdl-media-source-lower-then-upper", "pdl-media-source-auto-pick"}},
      {"PhotoTray", {"pdl-media-source-photo-tray", "pdl-media-source-auto-pick"}},
      {"CDTray", {"pdl-media-source-cd-tray", "pdl-media-source-auto-pick-disabled"}},
      {"SpecialTray", {"pdl-media-source-manual-feed", "pdl-media-source-auto-pick-disabled"}},
  };
  auto found = sources.find(sourceName);
  // An unlisted source gets the same answer as "Tray1", so the result does not tell the caller
  // that the name was unknown.
  return found == sources.end() ? ASourceKeys{"pdl-media-source-tray-one", ""} : found->second;
}

}  // namespace orv_modelcheck
