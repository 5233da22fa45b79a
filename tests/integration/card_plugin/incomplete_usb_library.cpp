// A USB library file without its command function, for the plug-in's missing-function path.
extern "C" __attribute__((visibility("default"))) int NotTheCommandFunction() {
  return 0;
}
