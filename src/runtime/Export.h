// Marks a function that the host looks up by name in the built library. The
// version script (Linux) or the .def file (Windows) names the same
// functions; everything else stays hidden.
#pragma once

#ifdef _WIN32
#define OV_EXPORT
#else
#define OV_EXPORT __attribute__((visibility("default")))
#endif
