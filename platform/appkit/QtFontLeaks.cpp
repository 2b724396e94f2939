// The leak checker of the sanitizer tree passes over what fontconfig and
// Qt's font database keep until the process ends (their caches are never
// freed), and what libdbus keeps for Qt's X platform plugin, which asks
// it about the session bus; every other leak, ours included, is still
// reported. Only a
// sanitizer runtime calls this.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:QFontDatabase\n"
         "leak:QFontconfigDatabase\n"
         "leak:libdbus-1.so\n";
}
