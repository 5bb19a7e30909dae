// The library's own file name on the build under test.
#pragma once

#if defined(_WIN64)
#define OVTEST_MODULE_FILE_NAME L"ov220maria64.dll"
#elif defined(_WIN32)
#define OVTEST_MODULE_FILE_NAME L"ov220maria.dll"
#else
#define OVTEST_MODULE_FILE_NAME L"ov220maria64.so"
#endif
