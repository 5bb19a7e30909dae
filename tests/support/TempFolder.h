// A fresh folder under the system's temporary directory for one test,
// removed with everything in it when the test ends. Tests write files only
// there.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class CTempFolder {
 public:
  CTempFolder() {
    char pattern[] = "/tmp/ovtestXXXXXX";
    if (mkdtemp(pattern) != nullptr) m_path = pattern;
  }
  ~CTempFolder() {
    if (!m_path.empty()) nftw(m_path.c_str(), Remove, 8, FTW_DEPTH | FTW_PHYS);
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  // Empty when the folder could not be made.
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  std::wstring WideFile(const std::string& name) const {
    const std::string path = File(name);
    return std::wstring(path.begin(), path.end());
  }

 private:
  static int Remove(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

  std::string m_path;
};
