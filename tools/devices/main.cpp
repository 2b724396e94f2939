// orv-devices: resolves a service URI against its device (DevicesReport.h).
#include <iostream>

#include "tools/devices/DevicesReport.h"

int main(int argc, char** argv) {
  return orv::devices::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
