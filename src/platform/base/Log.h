#pragma once
#include <functional>
#include <string>
#include <vector>

// The engine's log. Lines go to stderr unless a capture is installed, so tests
// can assert on the exact diagnostics content errors produce.
class Log {
 public:
  enum class Level { Info, Warning, Error };
  using Sink = std::function<void(Level, const std::string&)>;

  static void info(const std::string& line);
  static void warning(const std::string& line);
  static void error(const std::string& line);
  static void write(Level level, const std::string& line);

  // Replaces the sink; returns the previous one so it can be put back.
  static Sink setSink(Sink sink);
  // Stops printing anything below this level (the default prints all).
  static void setQuietBelow(Level level);

  // Outside text made safe to echo in one line: control characters (a
  // newline, a terminal escape, NUL) written as \n, \t, \xHH, and cut to
  // `maxChars` with "..." so a megabyte of input is not a megabyte of log.
  static std::string printable(const std::string& text, size_t maxChars = 200);
};

// Collects log lines for the lifetime of the object (tests).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return m_lines; }
  bool contains(const std::string& fragment) const;
  int count(const std::string& fragment) const;
  void clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
  Log::Sink m_previous;
};
