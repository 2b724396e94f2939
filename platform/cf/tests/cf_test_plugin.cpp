// A tiny loadable executable for the bundle tests.
extern "C" {
int OrvTestPluginAnswer() { return 42; }
int orv_test_plugin_data = 7;
}
