#pragma once
// A list of values with one value picked from them (the default of a setting,
// the chosen item of a pick value). `values` keeps document order; `value` is
// independent of the list and may be empty while the list is not.

#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

template <class T>
struct ValuePick {
  std::vector<T> values;
  T value;

  // True when the list is empty; `value` is not looked at.
  bool empty() const { return values.empty(); }
  // Erases every value and gives `value` an empty T.
  void clear() {
    values.clear();
    value = T();
  }
};

}  // namespace com_orv_cups_tessel1_util_1_0
