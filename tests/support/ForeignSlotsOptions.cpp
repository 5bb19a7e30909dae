// The undefined-behaviour sanitizer's options for a test program whose
// stand-in host lays its objects out as a host written in C does: the
// suppressions of support/ForeignSlots.supp (its vptr check alone).
extern "C" __attribute__((visibility("default"))) const char* __ubsan_default_options() {
  return "suppressions=" OV_SOURCE_DIR "/tests/support/ForeignSlots.supp";
}
