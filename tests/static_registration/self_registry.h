#pragma once
// A minimal name -> factory table filled at static initialisation.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace orv_selfreg {

struct Component {
  virtual ~Component() = default;
  virtual std::string Name() const = 0;
};

using Factory = std::function<std::unique_ptr<Component>()>;

inline std::map<std::string, Factory>& Table() {
  static std::map<std::string, Factory> table;
  return table;
}

struct Registrar {
  Registrar(const std::string& name, Factory f) { Table()[name] = std::move(f); }
};

}  // namespace orv_selfreg
