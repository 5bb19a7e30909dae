// What ThreadSanitizer cannot judge, compiled into every test program of a
// ThreadSanitizer build. The C library's loader takes its own lock around
// dlopen and dlclose through calls the tool does not see, so its
// allocations in one thread and its frees in another look like a race: a
// code-page converter opened in one thread loads its module while another
// thread's end closes one. Only the loader's own calls are left out; its
// code is not instrumented and nothing of ours runs in it.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return "called_from_lib:ld-linux-x86-64.so.2\n";
}
