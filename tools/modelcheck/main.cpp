// orv-modelcheck: checks the shipped printer models (see ModelCheck.h).
#include "tools/modelcheck/ModelCheck.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return orv_modelcheck::RunModelCheck(arguments, std::cout, std::cerr);
}
