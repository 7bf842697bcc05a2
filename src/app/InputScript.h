#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

// A pointer script: what the finger does at which frame, with optional time
// steps, so a play-through replays exactly. Format in docs/command-line.md.
class InputScript {
 public:
  struct Step {
    int frame;
    std::string kind;    // down, move, up, tap, back, text, key
    glm::vec2 point{0};  // when `target` is empty
    std::string target;  // a named object ("Canvas/normal/btn_play")
    int line;
    std::string text;    // typed text, or the key's name
  };

  // False with a message naming the line for a malformed script.
  bool parse(const std::string& text, std::string& error);
  bool load(const std::string& file, std::string& error);

  const std::vector<Step>& steps() const { return m_steps; }
  std::optional<int> seed() const { return m_seed; }
  // The time step of `frame`: the latest "dt" line at or before it.
  std::optional<float> dtFor(int frame) const;
  int lastFrame() const;

  // Queues this frame's events into Input (targets resolved now).
  void feed(int frame) const;

 private:
  std::vector<Step> m_steps;
  std::map<int, float> m_dts;
  std::optional<int> m_seed;
};

// Writes what the pointer did each frame, in the same format.
class InputRecorder {
 public:
  bool open(const std::string& file, std::optional<int> seed);
  void frame(int frame, float dt);
  void close();
  bool isOpen() const { return m_out != nullptr; }

 private:
  std::FILE* m_out = nullptr;
  float m_lastDt = -1;
};
