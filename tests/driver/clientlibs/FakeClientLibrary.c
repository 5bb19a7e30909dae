/* TEST ONLY. A stand-in for the client library whose only purpose is to lack
 * one entry point, which the real library cannot be made to do. Built once
 * per missing function (OVTEST_WITHOUT_<name>); every function that is there
 * does nothing. Never loaded outside the tests. */
#include <stdlib.h>

#define OVTEST_EXPORT __attribute__((visibility("default")))

typedef struct OvTestClient OvTestClient;
typedef struct OvTestResult OvTestResult;

OVTEST_EXPORT const char* mysql_get_client_info(void) { return "0.0.0-test"; }
OVTEST_EXPORT const char* mysql_get_server_info(OvTestClient* c) { (void)c; return ""; }
OVTEST_EXPORT OvTestClient* mysql_init(OvTestClient* c) { return c; }
OVTEST_EXPORT OvTestClient* mysql_real_connect(OvTestClient* c, const char* h, const char* u, const char* p,
                                               const char* d, unsigned port, const char* s, unsigned long f) {
  (void)c; (void)h; (void)u; (void)p; (void)d; (void)port; (void)s; (void)f;
  return 0;
}
OVTEST_EXPORT void mysql_close(OvTestClient* c) { (void)c; }
OVTEST_EXPORT unsigned long mysql_escape_string(char* to, const char* from, unsigned long n) {
  (void)to; (void)from; (void)n;
  return 0;
}
OVTEST_EXPORT int mysql_real_query(OvTestClient* c, const char* q, unsigned long n) { (void)c; (void)q; (void)n; return 1; }
OVTEST_EXPORT OvTestResult* mysql_store_result(OvTestClient* c) { (void)c; return 0; }
OVTEST_EXPORT OvTestResult* mysql_use_result(OvTestClient* c) { (void)c; return 0; }
OVTEST_EXPORT void mysql_free_result(OvTestResult* r) { (void)r; }
OVTEST_EXPORT void* mysql_fetch_fields(OvTestResult* r) { (void)r; return 0; }
OVTEST_EXPORT unsigned mysql_num_fields(OvTestResult* r) { (void)r; return 0; }
OVTEST_EXPORT unsigned long* mysql_fetch_lengths(OvTestResult* r) { (void)r; return 0; }
OVTEST_EXPORT void mysql_data_seek(OvTestResult* r, unsigned long long o) { (void)r; (void)o; }
#ifndef OVTEST_WITHOUT_mysql_fetch_row
OVTEST_EXPORT char** mysql_fetch_row(OvTestResult* r) { (void)r; return 0; }
#endif
OVTEST_EXPORT unsigned long long mysql_num_rows(OvTestResult* r) { (void)r; return 0; }
OVTEST_EXPORT unsigned long long mysql_insert_id(OvTestClient* c) { (void)c; return 0; }
OVTEST_EXPORT unsigned mysql_errno(OvTestClient* c) { (void)c; return 0; }
OVTEST_EXPORT const char* mysql_error(OvTestClient* c) { (void)c; return ""; }
OVTEST_EXPORT unsigned long long mysql_affected_rows(OvTestClient* c) { (void)c; return 0; }
OVTEST_EXPORT int mysql_next_result(OvTestClient* c) { (void)c; return -1; }
OVTEST_EXPORT int mysql_set_character_set(OvTestClient* c, const char* s) { (void)c; (void)s; return 0; }
#ifndef OVTEST_WITHOUT_mysql_ssl_set
OVTEST_EXPORT char mysql_ssl_set(OvTestClient* c, const char* k, const char* ce, const char* ca, const char* cp,
                                 const char* ci) {
  (void)c; (void)k; (void)ce; (void)ca; (void)cp; (void)ci;
  return 0;
}
#endif
OVTEST_EXPORT int mysql_options(OvTestClient* c, int o, const void* v) { (void)c; (void)o; (void)v; return 0; }
/* Says in the environment that the library's end ran, for the test to see
   after the library is gone. */
OVTEST_EXPORT void mysql_server_end(void) { setenv("OVTEST_CLIENT_END_CALLED", "1", 1); }
