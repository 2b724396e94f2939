#include "tests/layering/LayerCheck.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace orv_layering {
namespace {

namespace fs = std::filesystem;

struct Item {
  std::string dir;
  bool interfaceOnly = false;
};

struct Row {
  std::string dir;
  int line = 0;
  std::size_t order = 0;
  std::vector<Item> items;
  bool split = false;  // has an "interface:" line
  std::vector<std::string> interfacePatterns;
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsPlatform(const std::string& dir) { return dir.rfind("platform/", 0) == 0; }

bool IsHeader(const fs::path& file) {
  return file.extension() == ".h" || file.extension() == ".hpp";
}

bool IsSource(const fs::path& file) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  return kExtensions.count(file.extension().string()) != 0;
}

// The directory whose tests a directory holds ("a/b" for "a/b/tests" and
// "a/b/tests/fixtures"); none for other directories. The top "tests" folder
// holds shared test code, not the tests of a directory.
std::optional<std::string> TestBase(const std::string& dir) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(dir);
  while (std::getline(in, part, '/')) parts.push_back(part);
  std::string base;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 && parts[i] == "tests") return base;
    base += (i > 0 ? "/" : "") + parts[i];
  }
  return std::nullopt;
}

std::string DirOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

class Table {
 public:
  // Reads the table; its problems go to `problems`.
  Table(const std::string& path, const std::string& name, std::vector<std::string>& problems) {
    std::ifstream in(path);
    if (!in) {
      problems.push_back(name + ":0: cannot read the layering table");
      return;
    }
    std::string text;
    Row* current = nullptr;
    for (int number = 1; std::getline(in, text); ++number) {
      const std::string line = text.substr(0, text.find('#'));
      if (Trim(line).empty()) continue;
      const std::string where = name + ":" + std::to_string(number) + ": ";
      if (line[0] == ' ' || line[0] == '\t') {
        if (current == nullptr) {
          problems.push_back(where + "a continued line without a row above it");
          continue;
        }
        const std::string rest = Trim(line);
        if (rest.rfind("interface:", 0) == 0) {
          current->split = true;
          for (const std::string& pattern : Words(rest.substr(10)))
            current->interfacePatterns.push_back(pattern);
        } else {
          AddItems(*current, rest);
        }
        continue;
      }
      const auto colon = line.find(':');
      if (colon == std::string::npos) {
        problems.push_back(where + "expected \"<directory>: <directories it may include from>\"");
        current = nullptr;
        continue;
      }
      Row row;
      row.dir = Trim(line.substr(0, colon));
      row.line = number;
      if (fRowsByDir.count(row.dir) != 0) {
        problems.push_back(where + "a second row for " + row.dir);
        current = nullptr;
        continue;
      }
      row.order = fRows.size();
      AddItems(row, line.substr(colon + 1));
      fRowsByDir[row.dir] = fRows.size();
      fRows.push_back(row);
      current = &fRows.back();
    }
    for (const Row& row : fRows) {
      const std::string where = name + ":" + std::to_string(row.line) + ": ";
      const bool test = TestBase(row.dir).has_value();
      for (const Item& item : row.items) {
        const Row* named = Exact(item.dir);
        if (named == nullptr) {
          problems.push_back(where + row.dir + " names " + item.dir + ", which has no row");
        } else if (!test && named->order > row.order && !item.interfaceOnly) {
          problems.push_back(where + row.dir + " may include the higher layer " + item.dir +
                             " only through its interface: write " + item.dir + ":if");
        }
      }
    }
  }

  const Row* Exact(const std::string& dir) const {
    const auto found = fRowsByDir.find(dir);
    return found == fRowsByDir.end() ? nullptr : &fRows[found->second];
  }
  // The row of a directory: its own, or that of the nearest folder above
  // it with a row.
  const Row* Find(const std::string& dir) const {
    for (std::string at = dir;; at = DirOf(at)) {
      if (const Row* row = Exact(at)) return row;
      if (at.empty()) return nullptr;
    }
  }

 private:
  static void AddItems(Row& row, const std::string& text) {
    for (std::string word : Words(text)) {
      Item item;
      if (word.size() > 3 && word.compare(word.size() - 3, 3, ":if") == 0) {
        word.resize(word.size() - 3);
        item.interfaceOnly = true;
      }
      item.dir = word;
      row.items.push_back(item);
    }
  }

  std::vector<Row> fRows;
  std::map<std::string, std::size_t> fRowsByDir;
};

// Whether `file` (relative to the root) is one of the interface headers of
// `row`: with an "interface:" line, the headers whose file names it lists;
// without, every header.
bool IsInterface(const Row& row, const std::string& file) {
  if (!IsHeader(file)) return false;
  if (!row.split) return true;
  const std::string name = fs::path(file).filename().string();
  for (const std::string& pattern : row.interfacePatterns) {
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  }
  return false;
}

std::string Patterns(const Row& row) {
  std::string text;
  for (const std::string& pattern : row.interfacePatterns)
    text += (text.empty() ? "" : " ") + pattern;
  return text;
}

// The name of a quoted include on `line` (`#  include "name"`), if any.
std::optional<std::string> QuotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  const std::size_t end = line.find('"', at + 1);
  if (end == std::string::npos) return std::nullopt;
  return line.substr(at + 1, end - at - 1);
}

std::vector<std::string> Sources(const fs::path& root) {
  std::vector<std::string> files;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      if (path.filename().string().rfind('.', 0) == 0 || fs::exists(path / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
    } else if (it->is_regular_file() && IsSource(path)) {
      files.push_back(path.lexically_relative(root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The tree-relative path `include` names from `file`: beside the file
// first, then from the root; none when neither exists.
std::optional<std::string> Resolve(const fs::path& root, const std::string& file,
                                   const std::string& include) {
  for (const fs::path& candidate :
       {(root / DirOf(file) / include).lexically_normal(), (root / include).lexically_normal()}) {
    const std::string relative = candidate.lexically_relative(root).generic_string();
    if (relative.empty() || relative.rfind("..", 0) == 0) continue;
    if (fs::is_regular_file(candidate)) return relative;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> CheckTree(const std::string& rootText, const std::string& tablePath) {
  const fs::path root = fs::path(rootText).lexically_normal();
  std::vector<std::string> problems;
  const fs::path tableFile(tablePath);
  std::string tableName = tableFile.lexically_relative(root).generic_string();
  if (tableName.empty() || tableName.rfind("..", 0) == 0) tableName = tableFile.generic_string();
  const Table table(tablePath, tableName, problems);
  if (!problems.empty()) return problems;

  std::set<std::string> unknownDirs;
  for (const std::string& file : Sources(root)) {
    const std::string dir = DirOf(file);
    const std::optional<std::string> base = TestBase(dir);
    const Row* own = table.Find(base ? *base : dir);
    if (own == nullptr) {
      const std::string missing = base ? *base : dir;
      if (unknownDirs.insert(missing).second) {
        problems.push_back(file + ":1: the directory " + (missing.empty() ? "." : missing) +
                           " has no row in " + tableName +
                           ": add one naming the directories it may include from");
      }
      continue;
    }
    const Row* ownTests = base ? table.Exact(*base + "/tests") : nullptr;
    const bool interfaceHeader = !base && own->split && IsInterface(*own, file);
    // What the file may include from, with whether only the interface.
    std::map<std::string, bool> allowed;
    auto allow = [&](const Row* row) {
      if (row == nullptr) return;
      for (const Item& item : row->items) {
        auto [entry, added] = allowed.emplace(item.dir, item.interfaceOnly);
        if (!added) entry->second = entry->second && item.interfaceOnly;
      }
    };
    allow(own);
    allow(ownTests);
    if (base) {
      allowed[own->dir] = false;
      allowed["tests/support"] = false;
    }

    std::ifstream in(root / file);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      const std::optional<std::string> quoted = QuotedInclude(text);
      if (!quoted) continue;
      const std::string& include = *quoted;
      const std::string where = file + ":" + std::to_string(number) + ": ";
      const std::optional<std::string> target = Resolve(root, file, include);
      if (!target) {
        problems.push_back(where + "includes \"" + include + "\", which is no file of the tree");
        continue;
      }
      const std::string targetDir = DirOf(*target);
      const std::optional<std::string> targetBase = TestBase(targetDir);
      if (targetBase) {
        if (!base || *base != *targetBase) {
          problems.push_back(where + "includes \"" + include + "\", a test file of " + *targetBase +
                             "; share it through tests/support");
        }
        continue;
      }
      const Row* row = table.Find(targetDir);
      if (row == nullptr) {
        problems.push_back(where + "includes \"" + include + "\" from " + targetDir +
                           ", which has no row in " + tableName);
        continue;
      }
      if (row == own) {
        if (interfaceHeader && !IsInterface(*own, *target)) {
          problems.push_back(where + "the interface header includes \"" + include +
                             "\", an implementation header of its own directory (interface: " +
                             Patterns(*own) + ")");
        }
        continue;
      }
      const auto entry = allowed.find(row->dir);
      const std::string who = base ? "the tests of " + *base : own->dir;
      if (entry == allowed.end()) {
        problems.push_back(where + "includes \"" + include + "\", but " + who +
                           " may not include from " + row->dir + " (its row in " + tableName + ")");
        continue;
      }
      if (entry->second && !IsInterface(*row, *target)) {
        problems.push_back(where + "includes \"" + include + "\", but " + who +
                           " may include only the interface of " + row->dir + " (" +
                           Patterns(*row) + ")");
        continue;
      }
      if (interfaceHeader && !IsPlatform(row->dir) &&
          (row->order > own->order || !IsInterface(*row, *target))) {
        problems.push_back(where + "the interface header includes \"" + include +
                           "\": an interface includes only platform layers and the interfaces "
                           "of lower layers");
      }
    }
  }
  return problems;
}

}  // namespace orv_layering
