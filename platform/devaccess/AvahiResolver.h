#pragma once
// Network printers found by DNS-SD: "dnssd://" (CUPS's) and "mdns://" (the
// maker's) URIs name a service instance, resolved through the Avahi daemon
// (avahi-client) to a host address and port; the printer is then reached
// over TCP.

#include <string>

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
// reached or the service is not found in time.
bool ResolveService(const ServiceInstance& service, int timeoutMs, std::string& host, int& port);

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
