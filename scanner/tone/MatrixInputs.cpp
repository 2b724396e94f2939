/*
 * Copies matrix values from the board into a Tmatrix, testing the pointer before the first write
 * so that a null value leaves the matrix untouched.
 */
#include "scanner/tone/MatrixInputs.h"

namespace orv::tone {

bool ReadMatrix(cCollaborator& who, COLLAB_MSG id, Tmatrix& m) {
  const double* values = CollabRecord<double>(who.CoGetValue(id));
  if (values == nullptr) return false;
  m.mat(values);
  return true;
}

bool ReadLogTerms(cCollaborator& who, COLLAB_MSG id, Tmatrix& m) {
  const double* values = CollabRecord<double>(who.CoGetValue(id));
  if (values == nullptr) return false;
  // For example, values[3] goes to (1,2); the diagonal keeps what it held.
  constexpr short kRow[6] = {0, 0, 1, 1, 2, 2};
  constexpr short kColumn[6] = {1, 2, 0, 2, 0, 1};
  for (int k = 0; k < 6; ++k) m.mat(kRow[k], kColumn[k], values[k]);
  return true;
}

}  // namespace orv::tone
