#pragma once
// Factories of reference-counted components and the class registry of a
// component family.
//
// ABasicClassFactory<T, Protocol>::Create builds a T as its final class
// AObjectClass, with a count of 1 that belongs to the caller:
//   1. the block comes from OrvGlobalAlloc ("CRAlloc failed" when it is short);
//   2. T is constructed in it (a throwing constructor frees the block);
//   3. T::FinalConstruct(param) runs; if it throws, the object is released
//      (destroyed exactly once) and the exception goes on to the caller.
//
// A family root R derives from AClassRegistry2Base<R>, which owns the
// family's registry: a map from class name to factory, guarded by the
// critical region of the registry's lock word and never used outside it.
// The map is keyed by the full class name (its StringHash first, then its
// text), so two different names never share an entry.  A factory
//   static AClassFactory<T> sFactory("T");
// registers itself under its key at static initialisation and removes its
// entry when it is destroyed at exit.  Registering a registered factory again
// changes nothing; another factory registered under the same name replaces
// the first one without a message.
//
// Threads: registration, removal and lookup may run on any thread.
// Construction runs outside the registry's region, so a component may create
// components of its own family.

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <type_traits>

#include "driver/registry/ACreatable.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/OrvCore.h"

class ClassFactoryProtocol {
 public:
  // A new object with a count of 1; param points to the family's
  // construction record.
  virtual com_orv_cups_tessel1_util_1_0::CreatableProtocol* Create(void* param) = 0;
  // Mode 1 only marks the factory unregistered; any other mode also removes
  // its registry entry.  Never throws.
  virtual void Unregister(int mode) = 0;
  virtual ~ClassFactoryProtocol() = default;
};

template <class Key>
class ACRKeyMapRegistryModelRoot {
 public:
  class KeyClassFactoryProtocol : public ClassFactoryProtocol {
   public:
    // Stores the factory's key into *out when out is not null.
    virtual void GetKey(const char** out) = 0;
  };
};

using KeyClassFactoryProtocol =
    ACRKeyMapRegistryModelRoot<const char* const>::KeyClassFactoryProtocol;

template <class T, class Protocol = ClassFactoryProtocol>
class ABasicClassFactory : public Protocol {
 public:
  class AObjectClass final : public T {
   public:
    std::int32_t Retain() override { return this->fRefCount.Increment(); }
    std::int32_t Release() override {
      std::int32_t count = this->fRefCount.Decrement();
      if (count == 0) {
        try {
          this->Finalize();
        } catch (...) {
          delete this;
          throw;
        }
        delete this;
      }
      return count;
    }
    std::int32_t GetRetainCount() const override { return this->fRefCount.Get(); }
  };

  // The typed form of Create.
  static T* CreateObject(void* param) {
    void* block = com_orv_cups_tessel1_util_1_0::OrvGlobalAlloc(sizeof(AObjectClass));
    if (block == nullptr) {
      throw com_orv_cups_tessel1_util_1_0::AOrvInternalException("CRAlloc failed");
    }
    AObjectClass* object;
    try {
      object = ::new (block) AObjectClass();
    } catch (...) {
      com_orv_cups_tessel1_util_1_0::OrvGlobalFree(block, 0);
      throw;
    }
    try {
      object->FinalConstruct(static_cast<typename T::AConstructParamType>(param));
    } catch (...) {
      object->Release();
      throw;
    }
    return object;
  }

  com_orv_cups_tessel1_util_1_0::CreatableProtocol* Create(void* param) override {
    return CreateObject(param);
  }
  void Unregister(int) override {}
};

template <class Key>
class ACRKeyMapRegistryModel {
 public:
  // A registry key: the hash of the class name and the name itself.
  struct AHashKey {
    std::uint32_t hash;
    std::string key;

    explicit AHashKey(const char* text) {
      if (text == nullptr || *text == '\0') {
        throw com_orv_cups_tessel1_util_1_0::AOrvBadParameterException(
            "Empty key passed to 'AHashKey::AHashKey()'");
      }
      hash = com_orv_cups_tessel1_util_1_0::StringHash(text);
      key = text;
    }
    bool operator<(const AHashKey& other) const {
      return hash != other.hash ? hash < other.hash : key < other.key;
    }
  };

  // The factory map of one family.  Destroyed at exit after the factories
  // that registered into it: it only tells the factories still in it that
  // they are no longer registered.
  class AFactoryMap : public std::map<AHashKey, KeyClassFactoryProtocol*> {
   public:
    AFactoryMap() = default;
    AFactoryMap(const AFactoryMap&) = delete;
    AFactoryMap& operator=(const AFactoryMap&) = delete;
    ~AFactoryMap() {
      for (auto& entry : *this) {
        if (entry.second != nullptr) {
          entry.second->Unregister(1);
          entry.second = nullptr;
        }
      }
    }
  };
};

struct CRKeyMapRegistryModelTag {};

template <class Root>
class AClassRegistry2Root {
 public:
  template <class T, class Protocol>
  class AClassFactoryRoot : public ABasicClassFactory<T, Protocol> {};
};

template <class Root, class Model = ALightLockThreadsModel,
          class RegistryModel = ACRKeyMapRegistryModel<const char* const>,
          class Tag = CRKeyMapRegistryModelTag>
class AClassRegistry2Base {
 public:
  using AHashKey = typename RegistryModel::AHashKey;
  using AFactoryMap = typename RegistryModel::AFactoryMap;

  // The registry's lock word.
  static std::int32_t* CRGetCFDBMutex1() {
    static std::int32_t sClassCFDBMutex0 = 0;
    return &sClassCFDBMutex0;
  }

  // The family's factory map; only used inside the registry's region.
  static AFactoryMap& CRGetClassFactoryDB1() {
    static AFactoryMap sFactories0;
    return sFactories0;
  }

  // Enters a factory under an explicit key.  Throws AOrvBadParameterException
  // "NULL pointer for inserted Class Factory" or "Empty key passed to
  // 'AHashKey::AHashKey()'".
  // The map's node is built before the region is entered, so only the
  // link into the tree happens inside it; a replaced entry keeps its node
  // and the spare one is freed after the region.
  static void CRRegister(const char* key, KeyClassFactoryProtocol* factory) {
    AFactoryMap& map = CRGetClassFactoryDB1();
    if (factory == nullptr) {
      throw com_orv_cups_tessel1_util_1_0::AOrvBadParameterException(
          "NULL pointer for inserted Class Factory");
    }
    std::map<AHashKey, KeyClassFactoryProtocol*> spare;
    spare.emplace(AHashKey(key), factory);
    auto node = spare.extract(spare.begin());
    typename AFactoryMap::insert_return_type inserted;
    {
      com_orv_cups_tessel1_util_1_0::ACriticalRegion region(CRGetCFDBMutex1());
      inserted = map.insert(std::move(node));
      if (!inserted.inserted) inserted.position->second = factory;
    }
  }

  // The factory registered under the class name.  Throws
  // AOrvBadParameterException "Empty key passed to 'AHashKey::AHashKey()'"
  // for an empty name and AOrvNotFoundException "No requested Class Factory"
  // when there is none.
  static KeyClassFactoryProtocol* CRFindFactory(const char* key) {
    AFactoryMap& map = CRGetClassFactoryDB1();
    const AHashKey wanted(key);
    com_orv_cups_tessel1_util_1_0::ACriticalRegion region(CRGetCFDBMutex1());
    auto found = map.find(wanted);
    if (found == map.end() || found->second == nullptr) {
      throw com_orv_cups_tessel1_util_1_0::AOrvNotFoundException("No requested Class Factory");
    }
    return found->second;
  }

  template <class T, class Protocol = KeyClassFactoryProtocol>
  class AClassFactory : public AClassRegistry2Root<Root>::template AClassFactoryRoot<T, Protocol> {
    static_assert(std::is_base_of_v<Root, T>, "a registered class belongs to its family");

   public:
    // Registers the factory under its key (the class name).
    explicit AClassFactory(const char* className) : key(className) { Register(); }
    AClassFactory(const AClassFactory&) = delete;
    AClassFactory& operator=(const AClassFactory&) = delete;
    ~AClassFactory() override { Unregister(0); }

    AClassFactory* Register() {
      if (registered) {
        return this;
      }
      CRRegister(key, this);
      registered = true;
      return this;
    }

    void Unregister(int mode) override {
      if (!registered) {
        return;
      }
      registered = false;
      if (mode == 1) {
        return;
      }
      try {
        AFactoryMap& map = CRGetClassFactoryDB1();
        const AHashKey wanted(key);
        typename AFactoryMap::node_type removed;  // freed after the region
        com_orv_cups_tessel1_util_1_0::ACriticalRegion region(CRGetCFDBMutex1());
        auto found = map.find(wanted);
        // An entry that a later factory of the same name took over stays.
        if (found != map.end() && found->second == this) {
          removed = map.extract(found);
        }
      } catch (const std::exception&) {
        // Unregistering never fails.
      }
    }

    void GetKey(const char** out) override {
      if (out != nullptr) {
        *out = key;
      }
    }

    bool IsRegistered() const { return registered; }

   private:
    bool registered = false;
    const char* key;
  };
};

// The registry base of a family keyed by class-name strings, as the printer
// information root names it.
template <class Root, class Key = const char* const, class Model = ALightLockThreadsModel>
using AKeyClassRegistry = AClassRegistry2Base<Root, Model, ACRKeyMapRegistryModel<Key>>;

// The registry base of a family whose keys may also name a chain of its
// components.  An aggregate factory is registered under its own key and
// holds a list of component keys: Create builds one component per key, in
// list order, each looked up in the family's registry and created with the
// same parameter, links each one behind the one before
// (Root::SetNextInterface, which takes its own reference) and returns the
// head, holding the caller's reference.  An empty list gives null.  A
// component key that is missing or empty raises the registry's lookup
// error; on any error the components built so far are released and the
// error goes on.  Lookups take the registry's region, the creations run
// outside it.
//
// Registration, replacement by a later factory of the same key and removal
// are those of AClassFactory.  The factory does not copy its keys: they
// are string literals or live as long as the factory.
template <class Root, class Key = const char* const, class Model = ALightLockThreadsModel>
class AAggregateKeyClassRegistry : public AKeyClassRegistry<Root, Key, Model> {
 public:
  using Registry = AKeyClassRegistry<Root, Key, Model>;

  class AAggregateClassFactory : public KeyClassFactoryProtocol {
   public:
    AAggregateClassFactory(const char* key, const char* const* componentKeys, std::int32_t count)
        : fKey(key), fComponentKeys(componentKeys), fCount(count) {
      Register();
    }
    AAggregateClassFactory(const AAggregateClassFactory&) = delete;
    AAggregateClassFactory& operator=(const AAggregateClassFactory&) = delete;
    ~AAggregateClassFactory() override { Unregister(0); }

    AAggregateClassFactory* Register() {
      if (fRegistered) {
        return this;
      }
      Registry::CRRegister(fKey, this);
      fRegistered = true;
      return this;
    }

    com_orv_cups_tessel1_util_1_0::CreatableProtocol* Create(void* param) override {
      if (fCount <= 0) {
        return nullptr;
      }
      Root* head = CreateComponent(fComponentKeys[0], param);
      try {
        Root* last = head;
        for (std::int32_t i = 1; i < fCount; ++i) {
          Root* next = CreateComponent(fComponentKeys[i], param);
          try {
            last->SetNextInterface(next);
          } catch (...) {
            next->Release();
            throw;
          }
          next->Release();  // the link before holds it now
          last = next;
        }
      } catch (...) {
        head->Release();
        throw;
      }
      return head;
    }

    void GetKey(const char** out) override {
      if (out != nullptr) {
        *out = fKey;
      }
    }

    void Unregister(int atExit) override {
      if (!fRegistered) {
        return;
      }
      fRegistered = false;
      if (atExit == 1) {
        return;
      }
      try {
        auto& map = Registry::CRGetClassFactoryDB1();
        typename Registry::AHashKey const key(fKey);
        typename std::remove_reference_t<decltype(map)>::node_type
            removed;  // freed after the region
        com_orv_cups_tessel1_util_1_0::ACriticalRegion region(Registry::CRGetCFDBMutex1());
        auto found = map.find(key);
        if (found != map.end() && found->second == this) {
          removed = map.extract(found);
        }
      } catch (const std::exception&) {
        // Unregistering never fails.
      }
    }

    bool IsRegistered() const { return fRegistered; }

   private:
    static Root* CreateComponent(const char* key, void* param) {
      KeyClassFactoryProtocol* factory = Registry::CRFindFactory(key);
      com_orv_cups_tessel1_util_1_0::CreatableProtocol* made = factory->Create(param);
      if (made == nullptr) {
        // A component key naming an empty aggregate gives no component.
        throw com_orv_cups_tessel1_util_1_0::AOrvNotFoundException("No requested Class Factory");
      }
      return static_cast<Root*>(made);
    }

    bool fRegistered = false;
    const char* fKey;
    const char* const* fComponentKeys;
    std::int32_t fCount;
  };
};
