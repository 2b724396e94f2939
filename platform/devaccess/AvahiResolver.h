#pragma once
// Network printers found by DNS-SD: "dnssd://" (CUPS's) and "mdns://" (the
// maker's) URIs name a service instance, resolved through the Avahi daemon
// (avahi-client) to a host address and port; the printer is then reached
// over TCP.

#include <string>
#include <vector>

struct AvahiStringList;

namespace com_orv_cups_tessel1_util_1_0::devaccess {

// A service instance "Name._type._tcp.domain." taken apart: the name
// percent-decoded, the type its two labels, the domain "local" when none.
struct ServiceInstance {
  std::string name;
  std::string type;
  std::string domain;
};
bool SplitServiceInstance(const std::string& instance, ServiceInstance& service);

// Resolves the instance within `timeoutMs`; false when the daemon cannot be
// reached or the service is not found in time.  `txt`, when given, receives
// the service's TXT record, one "key=value" string a line.
bool ResolveService(const ServiceInstance& service, int timeoutMs, std::string& host, int& port,
                    std::vector<std::string>* txt = nullptr);

// The strings of a TXT record, in the order Avahi hands them over.
std::vector<std::string> TxtRecordStrings(const AvahiStringList* list);
// The value of `key` in a TXT record's strings (keys compare in any case,
// as DNS-SD has them; the first string of a key counts); empty when none
// holds it.
std::string TxtRecordValue(const std::vector<std::string>& txt, const std::string& key);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
