#pragma once
// The descending sort of the seam stages' key records: insertion for short
// ranges (last - first < 13), otherwise partition around the middle record,
// the smaller side by recursion and the larger by the loop.

#include "stitch/engine/EngineTypes.h"

namespace orv::stitch {

// Sorts a[first..last] by value, largest first, stable.
void insertSort(SRTUCHAR* a, long first, long last);
void insertSort(SRTUSHORT* a, long first, long last);
// Splits a[first..last] around its middle record; answers the pivot's place.
long partition(SRTUCHAR* a, long first, long last);
long partition(SRTUSHORT* a, long first, long last);
// Sorts a[first..last] by value, largest first.
void quickSort(SRTUCHAR* a, long first, long last);
void quickSort(SRTUSHORT* a, long first, long last);

}  // namespace orv::stitch
