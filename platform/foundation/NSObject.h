#pragma once
// The root of the device-model framework's classes, the class registry
// and the exceptions of assertion failures.
//
// Objects live in std::shared_ptr; an NSObject may hand out shared
// references to itself (shared_from_this).  A class is a record of the
// registry: its name, the bundle that holds it, and how to make an object
// of it.  Classes are registered by name, once: a second registration of a
// name keeps the first class (as the platform keeps the first class of a
// name loaded twice).  Any thread may register and look up classes.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  virtual ~NSObject() = default;

  // The name of the object's class; "NSObject" unless a class says its own.
  virtual std::string ClassName() const;
  // "<ClassName: 0x...>" unless a class describes itself.
  virtual std::string Description() const;
  // Identity unless a class compares its values; equal objects have equal
  // hashes.
  virtual bool IsEqual(const NSObject& other) const { return this == &other; }
  virtual std::size_t Hash() const;
};

class NSClass {
 public:
  using Factory = std::function<std::shared_ptr<NSObject>()>;

  NSClass(std::string name, Factory factory, std::string bundlePath)
      : fName(std::move(name)), fFactory(std::move(factory)), fBundlePath(std::move(bundlePath)) {}
  NSClass(const NSClass&) = delete;
  NSClass& operator=(const NSClass&) = delete;

  const std::string& Name() const { return fName; }
  // The folder of the bundle that holds the class; empty when it is the
  // program's own.
  const std::string& BundlePath() const { return fBundlePath; }
  // A new object of the class; null when the class makes none (or its
  // factory fails).
  std::shared_ptr<NSObject> New() const { return fFactory ? fFactory() : nullptr; }

 private:
  const std::string fName;
  const Factory fFactory;
  const std::string fBundlePath;
};

// Class records stay valid for the life of the process.
using Class = const NSClass*;

// The class registered under `name`; null when there is none.
Class NSClassFromString(std::string_view name);
// Registers a class (see above); returns the class of that name.
Class NSRegisterClass(std::string name, NSClass::Factory factory, std::string bundlePath = {});
// Tests: forgets every class registered so far (the records themselves
// stay valid).
void NSResetClassesForTesting();

// An exception of the platform: a name and a reason.
class NSException : public std::runtime_error {
 public:
  NSException(std::string name, const std::string& reason)
      : std::runtime_error(reason), fName(std::move(name)) {}
  const std::string& Name() const { return fName; }
  std::string Reason() const { return what(); }

 private:
  std::string fName;
};

// The name of the exception an assertion failure raises.
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";

// Raises NSInternalInconsistencyException with `reason` unless `condition`.
inline void NSAssert(bool condition, const std::string& reason) {
  if (!condition) throw NSException(NSInternalInconsistencyException, reason);
}
