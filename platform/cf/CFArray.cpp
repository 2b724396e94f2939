/*
 * Implements arrays as reference-counted objects around a vector of untyped pointers. The C
 * functions work directly on that vector: values being stored go through Retain, values being
 * dropped go through Release, and searches compare with Same. These three consult the callbacks
 * that the array copied when it was created. A copied array takes over the source's callbacks and
 * retains the values again, so each array holds references of its own. Getters and searches hand
 * out or compare pointers without retaining them.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cf/CFInternal.h"

// CFRetain and CFRelease take no allocator argument, so wrappers fill those two slots;
// CFCopyDescription and CFEqual already have the right signatures.
const CFArrayCallBacks kCFTypeArrayCallBacks = {
    0, orv::cf::RetainCallBack, orv::cf::ReleaseCallBack, CFCopyDescription, CFEqual};

struct __CFArray final : orv::cf::Object {
  __CFArray(const CFArrayCallBacks* cb, bool m) : Object(orv::cf::kTypeArray), is_mutable(m) {
    if (cb) callbacks = *cb;
  }
  // The vector frees only its own storage, so the references held on the values must be given back
  // here.
  ~__CFArray() override {
    for (const void* v : values) Release(v);
  }
  // Callers must store the returned pointer rather than v, as a retain callback may return a
  // different one.
  const void* Retain(const void* v) const {
    return callbacks.retain ? callbacks.retain(nullptr, v) : v;
  }
  void Release(const void* v) const {
    if (callbacks.release) callbacks.release(nullptr, v);
  }
  // Identity is tested first, so two null values match without the callback ever seeing them.
  bool Same(const void* a, const void* b) const {
    return a == b || (callbacks.equal && callbacks.equal(a, b));
  }
  // The cast is unchecked: the caller must already know that other is an array. This array's
  // callbacks compare the values; those of other are not consulted.
  bool Equal(const Object& other) const override {
    const auto& o = static_cast<const __CFArray&>(other);
    if (values.size() != o.values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i) {
      if (!Same(values[i], o.values[i])) return false;
    }
    return true;
  }
  // The callbacks offer no element hash, so only the count is used. Equal arrays have equal counts
  // and thus equal hashes, but all arrays of three values collide.
  CFHashCode Hash() const override { return values.size(); }
  void Describe(std::u16string& out) const override {
    out.push_back(u'(');
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) orv::cf::AppendAscii(out, ", ");
      DescribeValue(out, values[i], callbacks.copyDescription);
    }
    out.push_back(u')');
  }
  // Falls back to the pointer text when there is no callback or it returns null. Static, so that
  // it can serve without an array.
  static void DescribeValue(std::u16string& out, const void* v,
                            CFArrayCopyDescriptionCallBack describe) {
    if (describe) {
      // The callback returns an owned string; the holder releases it once its text is appended.
      orv::cf::CFHolder<CFStringRef> d(describe(v));
      if (d) {
        out += orv::cf::View(d.get());
        return;
      }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "<%p>", v);
    orv::cf::AppendAscii(out, buf);
  }

  // Held by value, so the struct passed at creation need not outlive that call.
  CFArrayCallBacks callbacks{0, nullptr, nullptr, nullptr, nullptr};
  std::vector<const void*> values;
  bool is_mutable;
};

namespace orv::cf {
// The struct is defined only in this source file, so code elsewhere reaches DescribeValue through
// this function.
void DescribePointer(std::u16string& out, const void* v, CFStringRef (*describe)(const void*)) {
  __CFArray::DescribeValue(out, v, describe);
}
}  // namespace orv::cf

CFTypeID CFArrayGetTypeID(void) { return orv::cf::kTypeArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex num_values,
                         const CFArrayCallBacks* call_backs) {
  auto* a = new __CFArray(call_backs, false);
  // With num_values 0 the values pointer is never read and may be null.
  for (CFIndex i = 0; i < num_values; ++i) a->values.push_back(a->Retain(values[i]));
  return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) {
  // CFArrayCreate only reads through the pointer, so casting away const changes nothing in the
  // source array.
  return CFArrayCreate(nullptr, const_cast<const void**>(array->values.data()),
                       CFIndex(array->values.size()), &array->callbacks);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex,
                                       const CFArrayCallBacks* call_backs) {
  return new __CFArray(call_backs, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array) {
  auto* a = new __CFArray(&array->callbacks, true);
  for (const void* v : array->values) a->values.push_back(a->Retain(v));
  return a;
}

CFIndex CFArrayGetCount(CFArrayRef array) { return CFIndex(array->values.size()); }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx) {
  return array->values[size_t(idx)];
}

void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values) {
  for (CFIndex i = 0; i < range.length; ++i) values[i] = array->values[size_t(range.location + i)];
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value) {
  for (CFIndex i = range.location; i < range.location + range.length; ++i) {
    if (array->Same(array->values[size_t(i)], value)) return i;
  }
  return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef array, CFRange range, const void* value) {
  // The test compares i before lowering it: for location 2 and length 3, i starts at 5 and the
  // body sees 4, 3, 2. An empty range ends at once.
  for (CFIndex i = range.location + range.length; i-- > range.location;) {
    if (array->Same(array->values[size_t(i)], value)) return i;
  }
  return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value) {
  return CFArrayGetFirstIndexOfValue(array, range, value) != kCFNotFound;
}

CFIndex CFArrayGetCountOfValue(CFArrayRef array, CFRange range, const void* value) {
  CFIndex n = 0;
  for (CFIndex i = range.location; i < range.location + range.length; ++i) {
    if (array->Same(array->values[size_t(i)], value)) ++n;
  }
  return n;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier,
                          void* context) {
  // The bound comes from range and is not checked again against the vector, so applier must not
  // shorten the array.
  for (CFIndex i = range.location; i < range.location + range.length; ++i)
    applier(array->values[size_t(i)], context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  array->values.push_back(array->Retain(value));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value) {
  array->values.insert(array->values.begin() + idx, array->Retain(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex idx, const void* value) {
  if (size_t(idx) == array->values.size()) {
    CFArrayAppendValue(array, value);
    return;
  }
  // If the old and new value are one object whose last reference is held here, releasing first
  // would destroy it.
  const void* retained = array->Retain(value);  // before releasing the old
  array->Release(array->values[size_t(idx)]);
  array->values[size_t(idx)] = retained;
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex idx) {
  // Taken out before its release, so code run by the release callback no longer finds the value in
  // the array.
  const void* old = array->values[size_t(idx)];
  array->values.erase(array->values.begin() + idx);
  array->Release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
  std::vector<const void*> old;
  // The array is already empty when the first release callback runs.
  old.swap(array->values);
  for (const void* v : old) array->Release(v);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef array, CFIndex idx1, CFIndex idx2) {
  // Both references stay with the array, so nothing is retained or released.
  std::swap(array->values[size_t(idx1)], array->values[size_t(idx2)]);
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef other, CFRange other_range) {
  // Copied first because other may be array itself, and push_back can reallocate the vector being
  // read. Appending all of (a, b) to itself gives (a, b, a, b).
  std::vector<const void*> add(other->values.begin() + other_range.location,
                               other->values.begin() + other_range.location + other_range.length);
  for (const void* v : add) array->values.push_back(array->Retain(v));
}

void CFArraySortValues(CFMutableArrayRef array, CFRange range, CFComparatorFunction comparator,
                       void* context) {
  auto first = array->values.begin() + range.location;
  // Turns the three-way result into the strict "less than" that stable_sort requires: equal values
  // yield false both ways and keep their order. Only pointers move, so reference counts are
  // untouched.
  std::stable_sort(first, first + range.length, [&](const void* a, const void* b) {
    return comparator(a, b, context) == kCFCompareLessThan;
  });
}
