#include "driver/process/DriverMain.h"

int main(int argc, char** argv) { return DriverMain(argc, const_cast<const char**>(argv)); }
