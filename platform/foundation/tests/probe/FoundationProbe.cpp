// The bundle the bundle tests load: one exported entry point.
extern "C" int OrvFoundationProbe() { return 37; }
