/*
 * Splits the text of a DNS-SD service instance into name, type and domain, and resolves it through
 * Avahi to a numeric address, a port and TXT strings. ResolveService runs its own poll loop on the
 * calling thread. The callbacks fire from Avahi calls on that thread and report through a
 * Resolution on its stack, so no lock is needed.
 */
#include "platform/devaccess/AvahiResolver.h"
#include "platform/orvutils/PercentDecode.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace com_orv_cups_tessel1_util_1_0::devaccess {

namespace {

// `done` ends the loop and `found` says that the other results are valid; a failure sets `done`
// alone. Avahi keeps a pointer to this object, so it must outlive the client.
struct Resolution {
  AvahiSimplePoll* poll = nullptr;
  bool done = false;
  bool found = false;
  std::string host;
  int port = 0;
  std::vector<std::string> txt;
};

void OnResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                AvahiResolverEvent event, const char*, const char*, const char*, const char*,
                const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                AvahiLookupResultFlags, void* data) {
  auto* resolution = static_cast<Resolution*>(data);
  if (event == AVAHI_RESOLVER_FOUND && address != nullptr) {
    char text[AVAHI_ADDRESS_STR_MAX];
    avahi_address_snprint(text, sizeof text, address);
    resolution->host = text;
    resolution->port = port;
    // Copies the strings, because the list belongs to Avahi and is valid only during the callback.
    resolution->txt = TxtRecordStrings(txt);
    resolution->found = true;
  }
  // The first event, found or failed, ends the search, and the resolver is freed here and not used
  // again.
  resolution->done = true;
  avahi_service_resolver_free(resolver);
  avahi_simple_poll_quit(resolution->poll);
}

void OnClientState(AvahiClient*, AvahiClientState state, void* data) {
  auto* resolution = static_cast<Resolution*>(data);
  if (state == AVAHI_CLIENT_FAILURE) {
    resolution->done = true;
    avahi_simple_poll_quit(resolution->poll);
  }
}

}  // namespace

// "Office%20P._ipp._tcp.local./x" is cut at the '/', then gives the name "Office P", the type
// "_ipp._tcp" and the domain "local". On false, `service` may be partly filled.
bool SplitServiceInstance(const std::string& instance, ServiceInstance& service) {
  std::string text = instance;
  std::size_t end = text.find_first_of("/?#");
  if (end != std::string::npos) text.erase(end);
  std::size_t typeStart = text.find("._");
  if (typeStart == std::string::npos || typeStart == 0) return false;
  // Decoded only after the split, so an escaped dot or slash in the name is not taken for a
  // separator.
  service.name = PercentDecode(text.substr(0, typeStart));
  std::string rest = text.substr(typeStart + 1);  // "_pdl-datastream._tcp.local."
  std::size_t first = rest.find('.');
  if (first == std::string::npos) return false;
  std::size_t second = rest.find('.', first + 1);
  service.type = rest.substr(0, second);
  // `first + 1` is at most the size, where std::string yields a null character, so "_ipp." is
  // refused without reading past the end.
  if (service.type.size() < 3 || service.type[first + 1] != '_') return false;
  service.domain = second == std::string::npos ? std::string() : rest.substr(second + 1);
  while (!service.domain.empty() && service.domain.back() == '.') service.domain.pop_back();
  if (service.domain.empty()) service.domain = "local";
  return !service.name.empty();
}

std::vector<std::string> TxtRecordStrings(const AvahiStringList* list) {
  std::vector<std::string> strings;
  for (auto* item = const_cast<AvahiStringList*>(list); item != nullptr;
       item = avahi_string_list_get_next(item)) {
    // TXT strings may contain null bytes, so the size is passed along.
    strings.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(item)),
                         avahi_string_list_get_size(item));
  }
  return strings;
}

std::string TxtRecordValue(const std::vector<std::string>& txt, const std::string& key) {
  for (const std::string& item : txt) {
    std::size_t equals = item.find('=');
    // The '=' must stand right after a key of the same length, so "ty" does not match "type=x",
    // and std::equal stays within the item. The first match wins; an empty value and a missing key
    // both give an empty string.
    if (equals == key.size() &&
        std::equal(key.begin(), key.end(), item.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return item.substr(equals + 1);
    }
  }
  return {};
}

bool ResolveService(const ServiceInstance& service, int timeoutMs, std::string& host, int& port,
                    std::vector<std::string>* txt) {
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) return false;
  Resolution resolution;
  // Must be set before the client is made, as avahi_client_new may call OnClientState before it
  // returns.
  resolution.poll = poll;
  int error = 0;
  AvahiClient* client =
      avahi_client_new(avahi_simple_poll_get(poll), static_cast<AvahiClientFlags>(0),
                       &OnClientState, &resolution, &error);
  if (client != nullptr &&
      avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, service.name.c_str(),
                                 service.type.c_str(), service.domain.c_str(), AVAHI_PROTO_UNSPEC,
                                 static_cast<AvahiLookupFlags>(0), &OnResolved,
                                 &resolution) != nullptr) {
    // A fixed deadline on the steady clock keeps unrelated events from extending the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!resolution.done) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      // Waits at most 100 ms at a time, then looks at the deadline again. A nonzero result means
      // quit or error.
      if (avahi_simple_poll_iterate(poll, static_cast<int>(std::min<long long>(left, 100))) != 0) {
        break;
      }
    }
  }
  // The client goes before the poll object, because its watches and timers are registered there.
  if (client != nullptr) avahi_client_free(client);  // frees a resolver still pending
  avahi_simple_poll_free(poll);
  // Tests `found`, not `done`, as a failure also sets `done`. The caller's outputs are left
  // untouched unless the service was resolved.
  if (!resolution.found) return false;
  host = resolution.host;
  port = resolution.port;
  if (txt != nullptr) *txt = std::move(resolution.txt);
  return true;
}

}  // namespace com_orv_cups_tessel1_util_1_0::devaccess
