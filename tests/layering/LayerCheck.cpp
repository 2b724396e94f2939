#include "tests/layering/LayerCheck.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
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
  mutable bool used = false;  // some file of the row includes through it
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
  const std::vector<Row>& Rows() const { return fRows; }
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

// Whether `line` includes a Qt header (`#include <QWidget>`,
// `<QtCore/...>`): only the AppKit layer may.
bool IncludesQt(const std::string& line, std::string* name) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return false;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return false;
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '<' || at + 2 >= line.size()) return false;
  const char first = line[at + 1], second = line[at + 2];
  if (first != 'Q' || !(std::isupper(static_cast<unsigned char>(second)) || second == 't')) {
    return false;
  }
  const std::size_t end = line.find('>', at);
  *name = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  return true;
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

// Whether `dir` (relative to the root) holds a source file of its own, not
// counting the folders below it.
bool HoldsSources(const fs::path& root, const std::string& dir) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / dir, error)) {
    if (entry.is_regular_file() && IsSource(entry.path())) return true;
  }
  return false;
}

// The directories the root CMakeLists.txt builds (its ORV_ALL_DIRS list),
// with their lines; none when the root has no such list.
std::vector<std::pair<std::string, int>> BuildList(const fs::path& root) {
  std::vector<std::pair<std::string, int>> dirs;
  std::ifstream in(root / "CMakeLists.txt");
  bool inList = false;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::string line = Trim(text.substr(0, text.find('#')));
    if (!inList) {
      if (line.rfind("set(ORV_ALL_DIRS", 0) != 0) continue;
      inList = true;
      line = line.substr(16);
    }
    const auto close = line.find(')');
    for (const std::string& word : Words(line.substr(0, close))) dirs.emplace_back(word, number);
    if (close != std::string::npos) break;
  }
  return dirs;
}

// Every directory the build lists exists with its CMakeLists.txt, and one
// that holds sources has a row of its own.
void CheckBuildList(const fs::path& root, const Table& table, const std::string& tableName,
                    std::vector<std::string>& problems) {
  for (const auto& [dir, number] : BuildList(root)) {
    const std::string where = "CMakeLists.txt:" + std::to_string(number) + ": ";
    if (!fs::is_regular_file(root / dir / "CMakeLists.txt")) {
      problems.push_back(where + "ORV_ALL_DIRS lists " + dir +
                         ", which is no folder with a CMakeLists.txt");
    } else if (table.Exact(dir) == nullptr && HoldsSources(root, dir)) {
      problems.push_back(where + "ORV_ALL_DIRS lists " + dir + ", whose sources have no row in " +
                         tableName);
    }
  }
}

}  // namespace

std::vector<std::string> CheckTree(const std::string& rootText, const std::string& tablePath,
                                   const std::map<std::string, std::string>& planted) {
  const fs::path root = fs::path(rootText).lexically_normal();
  std::vector<std::string> problems;
  const fs::path tableFile(tablePath);
  std::string tableName = tableFile.lexically_relative(root).generic_string();
  if (tableName.empty() || tableName.rfind("..", 0) == 0) tableName = tableFile.generic_string();
  const Table table(tablePath, tableName, problems);
  if (!problems.empty()) return problems;

  std::set<std::string> unknownDirs;
  std::vector<std::string> files = Sources(root);
  for (const auto& [file, text] : planted) files.push_back(file);
  for (const std::string& file : files) {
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
    // The rows whose permissions the file has: its directory's, then, for a
    // test, its tests' own row (which adds to it).
    const std::vector<const Row*> grants = {own, ownTests};

    const auto plantedText = planted.find(file);
    std::ifstream onDisk;
    std::istringstream inMemory;
    if (plantedText != planted.end()) {
      inMemory.str(plantedText->second);
    } else {
      onDisk.open(root / file);
    }
    std::istream& in = plantedText != planted.end() ? static_cast<std::istream&>(inMemory) : onDisk;
    std::string text;
    const bool mayIncludeQt = file.rfind("platform/appkit/", 0) == 0;
    for (int number = 1; std::getline(in, text); ++number) {
      std::string qt;
      if (!mayIncludeQt && IncludesQt(text, &qt)) {
        problems.push_back(file + ":" + std::to_string(number) + ": includes <" + qt +
                           ">, a Qt header: only platform/appkit includes Qt");
        continue;
      }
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
      const std::string who = base ? "the tests of " + *base : own->dir;
      // Tests may include their own directory and the shared test support
      // without a permission.
      if (base && row->dir == "tests/support") continue;
      const bool targetInterface = IsInterface(*row, *target);
      const Item* granting = nullptr;
      const Item* interfaceOnly = nullptr;
      for (const Row* grant : grants) {
        if (grant == nullptr) continue;
        for (const Item& item : grant->items) {
          if (item.dir != row->dir) continue;
          if (item.interfaceOnly && !targetInterface) {
            interfaceOnly = &item;
          } else if (granting == nullptr) {
            granting = &item;
          }
        }
        if (granting != nullptr) break;
      }
      if (granting == nullptr) {
        if (interfaceOnly != nullptr) {
          problems.push_back(where + "includes \"" + include + "\", but " + who +
                             " may include only the interface of " + row->dir + " (" +
                             Patterns(*row) + ")");
        } else {
          problems.push_back(where + "includes \"" + include + "\", but " + who +
                             " may not include from " + row->dir + " (its row in " + tableName +
                             ")");
        }
        continue;
      }
      granting->used = true;
      if (interfaceHeader && !IsPlatform(row->dir) &&
          (row->order > own->order || !IsInterface(*row, *target))) {
        problems.push_back(where + "the interface header includes \"" + include +
                           "\": an interface includes only platform layers and the interfaces "
                           "of lower layers");
      }
    }
  }

  // A permission that no file of its row uses says more than the row's
  // directory does: the table is the drawing of what is included, so it
  // goes.
  for (const Row& row : table.Rows()) {
    const std::string where = tableName + ":" + std::to_string(row.line) + ": ";
    const std::optional<std::string> base = TestBase(row.dir);
    if (!fs::is_directory(root / (base ? *base : row.dir))) {
      problems.push_back(where + "a row for " + row.dir + ", which is no folder of the tree");
      continue;
    }
    for (const Item& item : row.items) {
      if (!item.used) {
        problems.push_back(where + row.dir + " names " + item.dir +
                           (item.interfaceOnly ? ":if" : "") + ", but no file of " + row.dir +
                           " includes from it: remove it");
      }
    }
  }
  CheckBuildList(root, table, tableName, problems);
  return problems;
}

}  // namespace orv_layering
