#pragma once
// The model's tests' board: the shared board (tests/support/scan) with the
// image model on it.

#include "scanner/pipeline/model/cImageModel.h"
#include "tests/support/scan/ModelBoard.h"

namespace orv_test {

using ModelBoard = ModelBoardOf<orv::model::cImageModel>;

}  // namespace orv_test
