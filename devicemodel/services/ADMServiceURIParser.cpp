#include "devicemodel/services/ADMServiceURIParser.h"

#include <map>
#include <vector>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/DMCategories.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/cf/CFURL.h"
#include "platform/foundation/NSString.h"
#include "platform/orvutils/PercentDecode.h"

namespace {

using Dictionary = PlistValue::Dictionary;
using Parse = bool (*)(std::string_view, Dictionary&);

std::string Unescape(std::string_view piece) {
  return com_orv_cups_tessel1_util_1_0::PercentDecode(piece);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// Whether `item` begins with `key` in any letter case.
bool StartsWithKey(std::string_view item, std::string_view key) {
  return item.size() >= key.size() &&
         CompareStrings(item.substr(0, key.size()), key, NSCaseInsensitiveSearch) == NSOrderedSame;
}

// What follows "SCHEME://"; nothing without "://".
std::optional<std::string_view> AfterSlashes(std::string_view uri) {
  const std::size_t at = uri.find("://");
  if (at == std::string_view::npos) return std::nullopt;
  return uri.substr(at + 3);
}

// The text up to `separator` (all of it when there is none), and what
// follows the separator, if anything.
std::pair<std::string_view, std::optional<std::string_view>> Cut(std::string_view text,
                                                                 std::string_view separators) {
  const std::size_t at = text.find_first_of(separators);
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + 1)};
}

void ParseQuery(std::string_view query, Dictionary& components) {
  for (std::string_view item : Split(query, '&')) {
    if (StartsWithKey(item, "vendor=")) {
      components.Set(kVendorNameProp, Unescape(item.substr(7)));
    } else if (StartsWithKey(item, "product=")) {
      components.Set(kModelNameProp, Unescape(item.substr(8)));
    }
  }
}

// params of the values given, in order, ending at the first missing one.
Dictionary ParamsUpToFirstMissing(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
  Dictionary params;
  for (const auto& [key, value] : values) {
    if (!value || value->empty()) break;
    params.Set(key, *value);
  }
  return params;
}

bool ParseUSB(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const auto [vendor, afterVendor] = Cut(*rest, "/");
  if (vendor.empty() || !afterVendor) return false;
  const auto [model, query] = Cut(*afterVendor, "?");
  if (model.empty()) return false;
  components.Set(kVendorNameProp, Unescape(vendor));
  components.Set(kModelNameProp, Unescape(model));
  if (query) {
    for (std::string_view item : Split(*query, '&')) {
      if (StartsWithKey(item, "serial=")) {
        components.Set(kParamsProp, Dictionary{{kSerialNumberParam, Unescape(item.substr(7))}});
      }
    }
  }
  return true;
}

bool ParseMDNS(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const std::string_view host = Cut(*rest, "/").first;
  if (host.empty()) return false;
  const std::vector<std::string_view> parts = Split(host, '.');
  const std::size_t n = parts.size();
  if (n <= 4) return false;
  std::string name;
  for (std::size_t i = 0; i + 4 < n; ++i) {
    if (i > 0) name += '.';
    name += Unescape(parts[i]);
  }
  const std::string address =
      StringByEncodingToURLNotation(name + "." + Unescape(parts[n - 2]) + ".");
  if (!address.empty()) components.Set(kParamsProp, Dictionary{{kRendezvousAddressParam, address}});
  components.Set(kDeviceNameProp, name);
  const std::string type = Unescape(parts[n - 4]);
  if (type == "_pdl-datastream" || type == "_printer") components.Set(kServiceNameProp, "PRINT");
  return true;
}

bool ParseBluetooth(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const auto [mac, query] = Cut(*rest, "?");
  if (!mac.empty()) components.Set(kParamsProp, Dictionary{{kMACAddressParam, Unescape(mac)}});
  if (query) ParseQuery(*query, components);
  return true;
}

// A host part's host and port: "[v6]:port" and "[v6]", a bare IPv6
// literal (more than one colon: no port), "host:port" and "host".
struct HostPort {
  std::string host;
  std::optional<std::string> port;
  bool literal = false;  // an IPv6 literal
};

std::optional<HostPort> SplitHostPort(std::string_view hostPart) {
  if (!hostPart.empty() && hostPart.front() == '[') {
    const std::size_t close = hostPart.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    HostPort split{Unescape(hostPart.substr(1, close - 1)), std::nullopt, true};
    const std::string_view after = hostPart.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':' || after.size() == 1) return std::nullopt;
      split.port = Unescape(after.substr(1));
    }
    return split;
  }
  const std::vector<std::string_view> pieces = Split(hostPart, ':');
  if (pieces.size() > 2) return HostPort{Unescape(hostPart), std::nullopt, true};
  HostPort split{Unescape(pieces[0]), std::nullopt, false};
  if (pieces.size() == 2) split.port = Unescape(pieces[1]);
  return split;
}

bool ParseSocket(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const auto [hostPart, query] = Cut(*rest, "/");
  if (hostPart.empty()) return false;
  const auto split = SplitHostPort(hostPart);
  if (!split) return false;
  // A name stays a name: resolving the record finds its address.
  bool hasLetter = false;
  for (char c : split->host) hasLetter |= (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (hasLetter && !split->literal) components.Set(kDeviceNameProp, split->host);
  Dictionary params{{kIPAddressParam, split->host}};
  if (split->port) params.Set(kIPPortParam, *split->port);
  components.Set(kParamsProp, std::move(params));
  if (query && !query->empty()) ParseQuery(*query, components);
  return true;
}

bool ParseLegacyOrvVessik(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const auto [ip, afterIP] = Cut(*rest, ":");
  if (ip.empty() || !afterIP) return false;
  const auto [model, afterModel] = Cut(*afterIP, "/");
  if (model.empty()) return false;
  components.Set(kModelNameProp, Unescape(model));
  std::optional<std::string> interface, mac;
  if (afterModel) {
    // The generator escapes the colon between interface and MAC address.
    const std::string tail = Unescape(*afterModel);
    const auto [ifPart, macPart] = Cut(tail, ":");
    if (!ifPart.empty() && macPart) {
      interface = std::string(ifPart);
      mac = std::string(*macPart);
    }
  }
  components.Set(kParamsProp, ParamsUpToFirstMissing({{kIPAddressParam, Unescape(ip)},
                                                      {kMACAddressParam, mac},
                                                      {kInterfaceNumberParam, interface}}));
  return true;
}

bool ParseORVIP(std::string_view uri, Dictionary& components) {
  const auto rest = AfterSlashes(uri);
  if (!rest) return false;
  const std::size_t queryAt = rest->find('?');
  const std::string_view host = Cut(rest->substr(0, queryAt), "/").first;
  const std::string_view query =
      queryAt == std::string_view::npos ? std::string_view() : rest->substr(queryAt + 1);
  if (host.empty() || query.empty()) return ParseLegacyOrvVessik(uri, components);
  std::map<std::string, std::string> keys;
  for (std::string_view item : Split(query, '&')) {
    const std::vector<std::string_view> pieces = Split(item, '=');
    if (pieces.size() >= 2) keys[Unescape(pieces[0])] = Unescape(pieces[1]);
  }
  const auto model = keys.find(kDMORVIPModelName);
  if (model == keys.end() || model->second.empty()) return ParseLegacyOrvVessik(uri, components);
  components.Set(kModelNameProp, model->second);
  std::optional<std::string> mac, interface;
  if (const auto m = keys.find(kDMORVIPMacAddress); m != keys.end()) {
    mac = orv::dm::DottedMACAddress(m->second);
  }
  if (const auto i = keys.find(kDMORVIPInterfaceID); i != keys.end()) interface = i->second;
  const auto split = SplitHostPort(host);
  if (!split) return false;
  Dictionary params = ParamsUpToFirstMissing({{kIPAddressParam, split->host},
                                              {kMACAddressParam, mac},
                                              {kInterfaceNumberParam, interface}});
  if (split->port) params.Set(kIPPortParam, *split->port);
  components.Set(kParamsProp, std::move(params));
  return true;
}

struct Scheme {
  Parse parse;
  const char* connectionType;
};

const std::map<std::string, Scheme, std::less<>>& SchemeTable() {
  static const std::map<std::string, Scheme, std::less<>> table = {
      {"usb", {ParseUSB, kUSBConnectionType}},
      {"mdns", {ParseMDNS, kRendezvousConnectionType}},
      {"bluetooth", {ParseBluetooth, kBluetoothConnectionType}},
      {"vessik", {ParseLegacyOrvVessik, kORVIPConnectionType}},
      {"orvip", {ParseORVIP, kORVIPConnectionType}},
      {"socket", {ParseSocket, kSocketConnectionType}},
      {"ipp", {ParseSocket, kIPPConnectionType}},
      {"lpd", {ParseSocket, kLPDConnectionType}},
  };
  return table;
}

// The lower-case scheme of a text the URL layer accepts (nothing inside
// when it has none); nothing for text that is no URL.
std::optional<std::optional<std::string>> SchemeOfURL(std::string_view uri) {
  if (!orv::cf::IsURLString(uri)) return std::nullopt;
  const std::size_t colon = uri.find(':');
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (colon == 0 || colon == std::string_view::npos || !isLetter(uri[0])) {
    return std::optional<std::string>();
  }
  for (char c : uri.substr(0, colon)) {
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return std::optional<std::string>();
    }
  }
  return std::optional<std::string>(LowercaseString(uri.substr(0, colon)));
}

}  // namespace

namespace orv::dm {

std::string WithoutUserInfo(std::string_view uri) {
  const std::size_t slashes = uri.find("://");
  if (slashes == std::string_view::npos) return std::string(uri);
  const std::size_t start = slashes + 3;
  const std::size_t end = uri.find_first_of("/?#", start);
  const std::string_view authority =
      uri.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(uri);
  std::string without(uri.substr(0, start));
  without += uri.substr(start + at + 1);
  return without;
}

std::optional<std::string> DottedMACAddress(std::string_view twelve) {
  if (twelve.size() != 12) return std::nullopt;
  std::string dotted;
  for (std::size_t i = 0; i < 12; i += 2) {
    if (i > 0) dotted += '.';
    dotted += LowercaseString(twelve.substr(i, 2));
  }
  return dotted;
}

}  // namespace orv::dm

bool ADMServiceURIParser::ParseURI(std::string_view given) {
  fComponents = Dictionary();
  const std::string text = orv::dm::WithoutUserInfo(given);
  const std::string_view uri = text;
  const auto scheme = SchemeOfURL(uri);
  if (!scheme) return false;
  const auto& table = SchemeTable();
  const auto entry = *scheme ? table.find(**scheme) : table.end();
  if (entry == table.end()) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug",
             "ServiceInfo: unknown connection type '%@' of '%@' URI, service info is not created.",
             *scheme, uri);
    }
    return false;
  }
  if (!entry->second.parse(uri, fComponents)) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "ServiceInfo: service info has been created with not valid URI '%@'.",
             uri);
    }
    return false;
  }
  if (const PlistValue* vendor = fComponents.Find(kVendorNameProp); vendor && vendor->AsString()) {
    const std::string folded = LowercaseString(*vendor->AsString());
    if (folded != "orvane" && folded != "orv") {
      if (DMIsLoggingEnabled()) {
        ZMFLog("warnings",
               "ServiceInfo: vendor '%@' is not supported, service info for uri '%@' was not "
               "created.",
               *vendor->AsString(), uri);
      }
      return false;
    }
  }
  fComponents.Set(kConnectionTypeProp, entry->second.connectionType);
  return true;
}

std::optional<PlistValue::Dictionary> ADMServiceURIParser::Components() const {
  if (fComponents.empty()) return std::nullopt;
  return fComponents;
}
