// Linked into the programs that draw text with pango (the `page` bed):
// fontconfig keeps its configuration and font cache in allocations it
// never frees, which the leak checker of the sanitizer tree reports at the
// process's end. The checker passes over that one library; the generators'
// own leaks are still found.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
