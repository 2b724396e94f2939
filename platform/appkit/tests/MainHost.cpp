// A program that is nothing but the application's start: the display rows
// run it in the environments they make.
#include "platform/appkit/NSApplication.h"

int main(int argc, const char** argv) { return NSApplicationMain(argc, argv); }
