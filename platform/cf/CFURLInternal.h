// Internal: the URL object, shared by the URL and resource sources.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cf/CFInternal.h"

struct __CFURL final : orv::cf::Object {
  __CFURL() : Object(orv::cf::kTypeURL) {}
  ~__CFURL() override;
  bool Equal(const Object& other) const override;
  CFHashCode Hash() const override;
  void Describe(std::u16string& out) const override;

  CFStringRef string = nullptr;  // as given, ASCII
  CFURLRef base = nullptr;
};

namespace orv::cf {

// The decoded path bytes (resolved against the base when asked); null for
// URLs without one, and, when utf8 is asked, for paths that are not UTF-8.
std::optional<std::string> FileSystemPath(CFURLRef url, bool resolve, bool utf8);
// Whether the resolved URL has this scheme (null: no scheme).
bool HasScheme(CFURLRef url, const char* scheme);
CFURLRef UrlFromPathBytes(std::string_view bytes, bool is_directory);

}  // namespace orv::cf
