// A temporary folder with helpers to write and read its files as bytes (with
// the component started when dynamic strings are used), and a child process
// that holds record locks on a file: record locks never conflict inside one
// process.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/DynStrFixture.h"
#include "support/TempFolder.h"

class TempFiles {
 protected:
  std::string Path(const std::string& name) const { return m_folder.File(name); }
  std::wstring WidePath(const std::string& name) const { return m_folder.WideFile(name); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return access(Path(name).c_str(), F_OK) == 0; }

  CTempFolder m_folder;
};

class FileFixture : public ::testing::Test, protected TempFiles {
 protected:
  void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
};

// The same with the host's string allocator, for dynamic strings.
class DynStrFileFixture : public DynStrTest, protected TempFiles {
 protected:
  void SetUp() override {
    DynStrTest::SetUp();
    ASSERT_FALSE(m_folder.Path().empty());
  }
};

// A child process that opens a file and holds a record lock on a byte range
// (length 0: to the end) until it is destroyed.
class LockHolder {
 public:
  LockHolder(const std::string& path, short type, off_t start, off_t length) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(m_release) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      close(ready[0]);
      close(m_release[1]);
      const int fd = open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
      struct flock lock = {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = length;
      const char status = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char wait;
      if (read(m_release[0], &wait, 1) < 0) _exit(3);
      _exit(0);
    }
    close(ready[1]);
    close(m_release[0]);
    char status = 'n';
    if (read(ready[0], &status, 1) == 1) m_bHolding = status == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (m_child <= 0) return;
    close(m_release[1]);
    int status;
    waitpid(m_child, &status, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool bHolding() const { return m_bHolding; }

 private:
  pid_t m_child = -1;
  int m_release[2] = {-1, -1};
  bool m_bHolding = false;
};
