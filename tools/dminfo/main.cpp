// orv-dminfo: what Core knows about a model (DMInfoReport.h).
#include <iostream>

#include "tools/dminfo/DMInfoReport.h"

int main(int argc, char** argv) {
  return orv::dminfo::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
