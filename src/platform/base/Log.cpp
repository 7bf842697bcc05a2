/*
 * Every log line funnels through write(), which hands it to the installed sink or else prints it
 * to stderr. The quiet threshold applies only to stderr, so a sink also receives lines that would
 * not be printed. LogCapture works by swapping in its own sink and putting the previous one back
 * when it ends.
 */
#include "platform/base/Log.h"

#include <cstdio>

namespace {
// Built on first use, so logging from another file's static initialiser still finds a constructed
// sink.
Log::Sink& sink() {
  static Log::Sink s;
  return s;
}
Log::Level& quietBelow() {
  static Log::Level l = Log::Level::Info;
  return l;
}
const char* prefix(Log::Level level) {
  switch (level) {
    case Log::Level::Info: return "";
    case Log::Level::Warning: return "warning: ";
    case Log::Level::Error: return "error: ";
  }
  return "";
}
}  // namespace

void Log::info(const std::string& line) { write(Level::Info, line); }
void Log::warning(const std::string& line) { write(Level::Warning, line); }
void Log::error(const std::string& line) { write(Level::Error, line); }

// The limit counts characters, not output bytes: a UTF-8 sequence or an escape counts as one. With
// maxChars 2, "abc" becomes "ab...".
std::string Log::printable(const std::string& text, size_t maxChars) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool continuation = (c & 0xc0) == 0x80;  // cut between characters, not inside one
    if (shown >= maxChars && !continuation) {
      out += "...";
      break;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    if (!continuation) ++shown;
  }
  return out;
}

void Log::write(Level level, const std::string& line) {
  if (sink()) {
    sink()(level, line);
    return;
  }
  if (level < quietBelow()) return;
  std::fprintf(stderr, "%s%s\n", prefix(level), line.c_str());
}

Log::Sink Log::setSink(Sink s) {
  Sink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void Log::setQuietBelow(Level level) { quietBelow() = level; }

LogCapture::LogCapture() {
  m_previous = Log::setSink([this](Log::Level, const std::string& line) { m_lines.push_back(line); });
}

// Captures that overlap must end in reverse order, or a sink pointing at a dead capture is put
// back.
LogCapture::~LogCapture() { Log::setSink(std::move(m_previous)); }

bool LogCapture::contains(const std::string& fragment) const { return count(fragment) > 0; }

int LogCapture::count(const std::string& fragment) const {
  int n = 0;
  for (const auto& l : m_lines)
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}
