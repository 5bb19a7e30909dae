// A stdio stream that reads given bytes: a temporary file, or the read end
// of a pipe whose write end is closed (which cannot tell its position). The
// bytes must fit a pipe's buffer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace ovtest {

// Null when the stream cannot be made; the caller closes it with fclose.
inline FILE* OpenByteStream(const std::string& bytes, bool pipeStream) {
  if (!pipeStream) {
    // Written below the stream, so that the stream's first read chooses its
    // orientation (bytes or wide characters).
    FILE* file = tmpfile();
    if (file == nullptr) return nullptr;
    const bool written = write(fileno(file), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (!written || lseek(fileno(file), 0, SEEK_SET) != 0) {
      fclose(file);
      return nullptr;
    }
    return file;
  }
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  const bool written = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(ends[1]);
  if (!written) {
    close(ends[0]);
    return nullptr;
  }
  return fdopen(ends[0], "rb");
}

}  // namespace ovtest
