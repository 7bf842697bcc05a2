/*
 * Encodes an RGBA image as PNG through a stdio stream and reports a failure as text. write()
 * checks the image and the kind of target, opens either the device itself or a temporary file, and
 * hands the stream to encodeInto(), which closes it whatever happens. The encoder passes its
 * output to put(), and Sink carries a write error back.
 */
#include "app/PngFile.h"

#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Sink {
  std::FILE* f;
  bool failed = false;
  int err = 0;
};

void put(void* ctx, void* data, int size) {
  auto* s = static_cast<Sink*>(ctx);
  if (s->failed || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<size_t>(size), s->f) != static_cast<size_t>(size)) {
    // A callback cannot return an error to stb, so it is kept here; later pieces are skipped and
    // the first errno survives.
    s->failed = true;
    s->err = errno;
  }
}

// Encodes into `f` and closes it; false with `err` set when any part failed.
bool encodeInto(std::FILE* f, int w, int h, const std::vector<uint8_t>& rgba, std::string& err) {
  Sink s{f};
  const bool encoded = stbi_write_png_to_func(put, &s, w, h, 4, rgba.data(), w * 4) != 0;
  // Buffered bytes may meet a full disk only at this flush or at the close, so both results count.
  if (!s.failed && std::fflush(f) != 0) {
    s.failed = true;
    s.err = errno;
  }
  if (std::fclose(f) != 0 && !s.failed) {
    s.failed = true;
    s.err = errno;
  }
  if (!encoded) err = "the image could not be encoded";
  if (s.failed) err = s.err ? std::strerror(s.err) : "a write failed";
  return encoded && !s.failed;
}

}  // namespace

bool PngFile::write(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                    std::string& err) {
  // Widened before multiplying so that large sizes do not overflow int; a 2 x 3 image needs 24
  // bytes.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    err = "no image";
    return false;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      err = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
      return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");  // a device: nothing to rename over
    if (!f) {
      err = std::strerror(errno);
      return false;
    }
    return encodeInto(f, width, height, rgba, err);
  }
  const std::string tmp = path + ".tmp-" + std::to_string(static_cast<long>(::getpid()));
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    err = std::strerror(errno);
    return false;
  }
  if (!encodeInto(f, width, height, rgba, err)) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    // The message is taken before unlink, which may change errno.
    err = std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}
