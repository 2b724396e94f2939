#pragma once
// What the hand-offs to OCR and mail share (docs/hand-offs.md): texts put
// into a script as script strings, the colon-separated (HFS) form of a
// path, the pages' paths, and files of the private per-user temporary
// folder.

#include "platform/cf/CFURL.h"

#include <string>
#include <vector>

namespace handoff {

// `text` with every backslash doubled and a backslash before every double
// quote.
std::string Escape(const std::string& text);
// The HFS form of an absolute path: the startup volume's name
// (kStartupVolume), then the path's names joined by ':' (a ':' within a
// name becomes '/').
inline constexpr const char* kStartupVolume = "Startup";
std::string HFSPath(const std::string& posixPath);
// The file URL's path; empty for a null or relative URL.
std::string PathOf(CFURLRef url);
// The paths of `count` pages: the URL's own, then its numbered names.
std::vector<std::string> PagePaths(CFURLRef url, int count);

// The private per-user temporary folder; empty when it cannot be had.
std::string PrivateFolder();
// `name` in the private folder created anew, exclusively, 0600 (anything
// of that name removed first): its path, empty on failure. With `content`
// written.
std::string CreatePrivateFile(const std::string& name, const std::string& content = {});
// A new file of the private folder named `prefix` and six random
// characters, exclusively, 0600; empty on failure.
std::string CreateUniquePrivateFile(const std::string& prefix, const std::string& content = {});

}  // namespace handoff
