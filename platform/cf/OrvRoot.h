#pragma once
// The root of the Mac-style system folders ("/Library/...", "/Applications/...")
// for every layer above: the environment variable ORV_ROOT when it is set and
// not empty, else the install prefix compiled into the cf library. Trailing
// slashes are removed, so "<root>/Library" is always one well-formed path (a
// root of "/" gives the empty string). Not part of the Core Foundation API.

#include <string>

namespace orv {

// The root by the rule above, read afresh on every call.
std::string GetOrvRoot();

// The compiled-in default the rule falls back to, as configured.
const char* GetCompiledOrvRoot() noexcept;

}  // namespace orv
