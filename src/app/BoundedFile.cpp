#include "app/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string BoundedFile::sizeText(size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
  return std::to_string(bytes) + " bytes";
}

bool BoundedFile::read(const std::string& path, size_t maxBytes, std::string& out, std::string& err) {
  // Non-blocking, so opening a FIFO without a writer returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    err = "larger than " + sizeText(maxBytes);
    ::close(fd);
    return false;
  }
  out.clear();
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // A file that grows while it is read is still held to the cap.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      err = "larger than " + sizeText(maxBytes);
      ::close(fd);
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool BoundedFile::mayWrite(const std::string& path, std::string& err) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;  // a new file (or an error the open will name)
  if (S_ISDIR(st.st_mode)) {
    err = std::strerror(EISDIR);
    return false;
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    err = "not a regular file";
    return false;
  }
  return true;
}
