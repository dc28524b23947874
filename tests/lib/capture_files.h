/* SPDX-License-Identifier: MIT */
// Empty capture files under unique names in /tmp, removed with the object: the serial open takes a regular file
// as a printer that keeps every byte, so handles and runs need no listener.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

struct CaptureFiles {
  std::vector<std::string> paths;
  std::vector<std::string> targets;  // each path as TavroPos_Open names a capture file: file:PATH
  // n files named /tmp/<prefix>-XXXXXX.
  explicit CaptureFiles(int n, const std::string& prefix = "tavropos-capture") {
    for (int i = 0; i < n; ++i) {
      std::string name = "/tmp/" + prefix + "-XXXXXX";
      const int fd = ::mkstemp(name.data());
      ::close(fd);
      paths.push_back(name);
      targets.push_back("file:" + name);
    }
  }
  ~CaptureFiles() {
    for (const auto& p : paths) ::unlink(p.c_str());
  }
  CaptureFiles(const CaptureFiles&) = delete;
  CaptureFiles& operator=(const CaptureFiles&) = delete;
};
