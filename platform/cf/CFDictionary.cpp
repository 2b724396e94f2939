/*
 * Implements a hash dictionary whose entries sit in a vector, while a multimap leads from a key's
 * hash to positions in that vector. Lookups go through Find, and changes go through Add, Replace,
 * Remove and Clear, which keep vector and index in step. The callback tables given at creation
 * decide how keys and values are retained, compared and released; without them, plain pointers are
 * stored and compared by address. Each key occurs once, which the public functions ensure by
 * calling Find before Add.
 */
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cf/CFInternal.h"

namespace {

using orv::cf::ReleaseCallBack;
using orv::cf::RetainCallBack;

// Copying a string key protects the dictionary from later edits to a mutable string, which would
// change its hash and make the entry unfindable. Other types are only retained.
const void* CopyStringKey(CFAllocatorRef, const void* v) {
  if (CFGetTypeID(v) == CFStringGetTypeID())
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(v));
  return CFRetain(v);
}

}  // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, RetainCallBack, ReleaseCallBack, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, CopyStringKey, ReleaseCallBack, CFCopyDescription, CFEqual, CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, RetainCallBack, ReleaseCallBack, CFCopyDescription, CFEqual};

struct __CFDictionary final : orv::cf::Object {
  using Entry = std::pair<const void*, const void*>;

  __CFDictionary(const CFDictionaryKeyCallBacks* k, const CFDictionaryValueCallBacks* v, bool m)
      : Object(orv::cf::kTypeDictionary), is_mutable(m) {
    if (k) keys = *k;
    if (v) vals = *v;
  }
  ~__CFDictionary() override { Clear(); }

  CFHashCode HashKey(const void* k) const {
    return keys.hash ? keys.hash(k) : static_cast<CFHashCode>(reinterpret_cast<uintptr_t>(k));
  }
  bool SameKey(const void* a, const void* b) const {
    return a == b || (keys.equal && keys.equal(a, b));
  }
  bool SameValue(const void* a, const void* b) const {
    return a == b || (vals.equal && vals.equal(a, b));
  }
  // Index of key in entries, or -1.
  long Find(const void* key) const {
    // Different keys can share a hash, so each candidate is compared as well.
    auto range = index.equal_range(HashKey(key));
    for (auto it = range.first; it != range.second; ++it) {
      if (SameKey(entries[it->second].first, key)) return long(it->second);
    }
    return -1;
  }
  // Expects a key that is not present yet. The retain callback may return another pointer, such as
  // a copy, so its result is what gets stored and hashed.
  void Add(const void* key, const void* value) {
    const void* k = keys.retain ? keys.retain(nullptr, key) : key;
    const void* v = vals.retain ? vals.retain(nullptr, value) : value;
    index.emplace(HashKey(k), entries.size());
    entries.emplace_back(k, v);
  }
  // The new value is retained before the old one is released; otherwise setting the same object
  // again could destroy it. The stored key stays.
  void Replace(size_t at, const void* value) {
    const void* v = vals.retain ? vals.retain(nullptr, value) : value;
    const void* old = entries[at].second;
    entries[at].second = v;
    if (vals.release) vals.release(nullptr, old);
  }
  // Hashes the key still stored at this position, so it must run before the entry is overwritten
  // or its key released.
  void Unindex(size_t at) {
    auto range = index.equal_range(HashKey(entries[at].first));
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == at) {
        index.erase(it);
        return;
      }
    }
  }
  // Fills the gap with the last entry, so only one other position changes, but the order does too.
  // Removing 0 from A, B, C moves C to 0, re-indexes it and leaves C, B.
  void Remove(size_t at) {
    Entry gone = entries[at];
    Unindex(at);
    size_t last = entries.size() - 1;
    if (at != last) {
      Unindex(last);
      entries[at] = entries[last];
      index.emplace(HashKey(entries[at].first), at);
    }
    entries.pop_back();
    // Released last, when vector and index agree again, since a callback may run code that looks
    // at this dictionary.
    if (keys.release) keys.release(nullptr, gone.first);
    if (vals.release) vals.release(nullptr, gone.second);
  }
  void Clear() {
    // Emptied before the releases, so a callback that reaches this dictionary finds it empty.
    std::vector<Entry> old;
    old.swap(entries);
    index.clear();
    for (const Entry& e : old) {
      if (keys.release) keys.release(nullptr, e.first);
      if (vals.release) vals.release(nullptr, e.second);
    }
  }

  bool Equal(const Object& other) const override {
    const auto& o = static_cast<const __CFDictionary&>(other);
    // With equal counts and unique keys, finding each of our entries in the other proves the
    // reverse too.
    if (entries.size() != o.entries.size()) return false;
    for (const Entry& e : entries) {
      long at = o.Find(e.first);
      if (at < 0 || !SameValue(e.second, o.entries[size_t(at)].second)) return false;
    }
    return true;
  }
  // Equal dictionaries may hold their entries in different orders; the count is the same for both,
  // so equal ones get equal hashes.
  CFHashCode Hash() const override { return entries.size(); }
  void Describe(std::u16string& out) const override {
    out.push_back(u'{');
    for (const Entry& e : entries) {
      orv::cf::DescribePointer(out, e.first, keys.copyDescription);
      orv::cf::AppendAscii(out, " = ");
      orv::cf::DescribePointer(out, e.second, vals.copyDescription);
      orv::cf::AppendAscii(out, "; ");
    }
    out.push_back(u'}');
  }

  CFDictionaryKeyCallBacks keys{0, nullptr, nullptr, nullptr, nullptr, nullptr};
  CFDictionaryValueCallBacks vals{0, nullptr, nullptr, nullptr, nullptr};
  std::vector<Entry> entries;
  // Holds one item per entry: the hash of its key and its position in entries.
  std::unordered_multimap<CFHashCode, size_t> index;
  bool is_mutable;
};

CFTypeID CFDictionaryGetTypeID(void) { return orv::cf::kTypeDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex num_values,
                                   const CFDictionaryKeyCallBacks* key_call_backs,
                                   const CFDictionaryValueCallBacks* value_call_backs) {
  auto* d = new __CFDictionary(key_call_backs, value_call_backs, false);
  // A repeated key keeps its first key object and takes the last value: a=1, a=2 gives one entry,
  // a=2. With a count of 0 the arrays are not read and may be null.
  for (CFIndex i = 0; i < num_values; ++i) CFDictionarySetValue(d, keys[i], values[i]);
  d->is_mutable = false;
  return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dict) {
  auto* d = new __CFDictionary(&dict->keys, &dict->vals, false);
  // The source's keys are already distinct, so Add is called without a search. Its callbacks are
  // carried over and retain keys and values again for the copy.
  for (const auto& e : dict->entries) d->Add(e.first, e.second);
  return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(
    CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* key_call_backs,
    const CFDictionaryValueCallBacks* value_call_backs) {
  return new __CFDictionary(key_call_backs, value_call_backs, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef dict) {
  auto* d = new __CFDictionary(&dict->keys, &dict->vals, true);
  for (const auto& e : dict->entries) d->Add(e.first, e.second);
  return d;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) { return CFIndex(dict->entries.size()); }

CFIndex CFDictionaryGetCountOfKey(CFDictionaryRef dict, const void* key) {
  return dict->Find(key) >= 0 ? 1 : 0;
}

CFIndex CFDictionaryGetCountOfValue(CFDictionaryRef dict, const void* value) {
  CFIndex n = 0;
  for (const auto& e : dict->entries) {
    if (dict->SameValue(e.second, value)) ++n;
  }
  return n;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
  return dict->Find(key) >= 0;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef dict, const void* value) {
  return CFDictionaryGetCountOfValue(dict, value) > 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
  long at = dict->Find(key);
  // Null can mean an absent key or a stored null; CFDictionaryGetValueIfPresent tells them apart.
  return at >= 0 ? dict->entries[size_t(at)].second : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
  long at = dict->Find(key);
  if (at < 0) return false;
  if (value) *value = dict->entries[size_t(at)].second;
  return true;
}

// Either array may be null; otherwise it needs room for the full count. Equal positions in both
// belong to the same entry.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
  for (size_t i = 0; i < dict->entries.size(); ++i) {
    if (keys) keys[i] = dict->entries[i].first;
    if (values) values[i] = dict->entries[i].second;
  }
}

void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier,
                               void* context) {
  // The applier must not add or remove entries, as that would invalidate the running loop over the
  // vector.
  for (const auto& e : dict->entries) applier(e.first, e.second, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  // An existing entry wins here, whereas CFDictionarySetValue overwrites it and
  // CFDictionaryReplaceValue ignores absent keys.
  if (dict->Find(key) < 0) dict->Add(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  long at = dict->Find(key);
  if (at >= 0) {
    dict->Replace(size_t(at), value);
  } else {
    dict->Add(key, value);
  }
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
  long at = dict->Find(key);
  if (at >= 0) dict->Replace(size_t(at), value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
  long at = dict->Find(key);
  if (at >= 0) dict->Remove(size_t(at));
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict) { dict->Clear(); }
