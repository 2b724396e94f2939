#pragma once
// The layering check: every `#include "..."` of every source below a root
// against the table of tests/layering/layers.txt (the table's own comment
// gives its form and rules).

#include <map>
#include <string>
#include <vector>

namespace orv_layering {

// The problems of the tree below `root` measured against the table file
// `table`, one line each ("<file>:<line>: <what>", paths relative to
// `root`), in file order; none when the tree keeps to the table. A table
// that cannot be read or parsed gives its own problems ("<table>:<line>:
// ..."). Folders whose names start with "." and build trees (folders
// holding a CMakeCache.txt) are not looked at. `planted` adds files (path
// relative to `root`, text) to those read from the tree, as if they were
// there: a test shows what the real table refuses without writing into it.
std::vector<std::string> CheckTree(const std::string& root, const std::string& table,
                                   const std::map<std::string, std::string>& planted = {});

}  // namespace orv_layering
