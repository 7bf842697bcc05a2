#pragma once
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

// A pointer script: what the finger does at which frame, with optional time
// steps, so a play-through replays exactly. Format in docs/command-line.md.
class InputScript {
 public:
  struct Step {
    int frame;
    std::string_view kind;  // down, move, up, tap, back, text, key
    glm::vec2 point{0};     // when `target` is empty
    std::string target;     // a named object ("Canvas/normal/btn_play")
    int line;
    std::string text;       // typed text, or the key's name
  };
  // Scripts past this are refused (a line is an event: this is hours of play).
  static constexpr size_t kMaxFileBytes = 16u * 1024 * 1024;

  // False with a message naming the line for a malformed script.
  bool parse(const std::string& text, std::string& error);
  bool load(const std::string& file, std::string& error);

  const std::vector<Step>& steps() const { return m_steps; }
  std::optional<int> seed() const { return m_seed; }
  // The time step of `frame`: the latest "dt" line at or before it.
  std::optional<float> dtFor(int frame) const;
  int lastFrame() const;

  // Queues this frame's events into Input (targets resolved now). The steps
  // are kept in frame order, so a frame finds its own without a scan.
  void feed(int frame) const;

 private:
  std::vector<Step> m_steps;  // by frame, then by line
  std::map<int, float> m_dts;
  std::optional<int> m_seed;
};

// Writes what the pointer did each frame, in the same format. Every write is
// checked: close() is false when any failed (a full disk, /dev/full).
class InputRecorder {
 public:
  // False with `err` set; a FIFO or a folder is refused (opening a FIFO
  // would wait for a reader for ever).
  bool open(const std::string& file, std::optional<int> seed, std::string& err);
  void frame(int frame, float dt);
  bool close();
  bool isOpen() const { return m_out != nullptr; }

 private:
  std::FILE* m_out = nullptr;
  float m_lastDt = -1;
  bool m_failed = false;
};
