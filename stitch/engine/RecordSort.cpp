/*
 * Sorts records by falling value with templates shared by both record types; only the value field
 * is compared and whole records move. Range ends are inclusive, and sorting a range with last <=
 * first changes nothing.
 */
#include "stitch/engine/RecordSort.h"

namespace orv::stitch {
namespace {

template <typename R>
void InsertSortOf(R* a, long first, long last) {
  for (long i = first + 1; i <= last; ++i) {
    const R r = a[i];
    long j = i;
    // Strict, so records of equal value keep their input order.
    while (j > first && a[j - 1].value < r.value) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = r;
  }
}

template <typename R>
long PartitionOf(R* a, long first, long last) {
  const long mid = first + (last - first) / 2;
  const R pivot = a[mid];
  // Frees slot first, which takes a[j] once the scans have met.
  a[mid] = a[first];
  long i = first + 1;
  long j = last;
  // Both scans stop at values equal to the pivot, so a run of equal keys still splits near its
  // middle.
  for (;;) {
    while (i < j && a[i].value > pivot.value) ++i;
    while (i <= j && a[j].value < pivot.value) --j;
    if (i >= j) break;
    const R t = a[i];
    a[i] = a[j];
    a[j] = t;
    ++i;
    --j;
  }
  a[first] = a[j];
  a[j] = pivot;
  return j;
}

template <typename R>
void QuickSortOf(R* a, long first, long last) {
  while (last > first) {
    if (last - first < 13) {
      InsertSortOf(a, first, last);
      return;
    }
    const long p = PartitionOf(a, first, last);
    // Recursing into the smaller side keeps the stack depth logarithmic in the record count.
    if (p - first <= last - p) {
      QuickSortOf(a, first, p - 1);
      first = p + 1;
    } else {
      QuickSortOf(a, p + 1, last);
      last = p - 1;
    }
  }
}

}  // namespace

void insertSort(SRTUCHAR* a, long first, long last) { InsertSortOf(a, first, last); }
void insertSort(SRTUSHORT* a, long first, long last) { InsertSortOf(a, first, last); }
long partition(SRTUCHAR* a, long first, long last) { return PartitionOf(a, first, last); }
long partition(SRTUSHORT* a, long first, long last) { return PartitionOf(a, first, last); }
void quickSort(SRTUCHAR* a, long first, long last) { QuickSortOf(a, first, last); }
void quickSort(SRTUSHORT* a, long first, long last) { QuickSortOf(a, first, last); }

}  // namespace orv::stitch
