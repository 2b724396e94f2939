#pragma once
// Three plain functions of the framework: the canonical form of an ink
// colour name, the system's preferred locale as a language-region tag, and
// the system's version.

#include <cstdint>
#include <optional>
#include <string>

// Nothing for nothing.  Otherwise the name lower-cased (NSString.h's
// folding), without any " ink" and then any " cartridge" (found in any
// letter case, each with its blank), and without every character that is
// not a letter: "Light Cyan Ink" and "light-cyan cartridge" both give
// "lightcyan"; a name without letters gives the empty string.
std::optional<std::string> DMCanonicalColorName(const std::optional<std::string>& name);

// The first "AppleLanguages" entry (NSUserDefaults.h: the preference, else
// the locale's) as "ll-CC" (or "ll"), when the Script Manager's table
// (platform/orvutils/RegionUtils.h) knows its language and region; nothing
// otherwise.
std::optional<std::string> DMSystemLocaleString();

// The system version Gestalt reports ('sysv', packed BCD: 0x1040).
std::uint32_t DMGetLocalSysVersion();
