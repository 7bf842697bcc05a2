#pragma once
#include <memory>
#include <string>

// The window side of a run: events in, frames out. Headless runs have none.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // False (after a log line) when no window can be opened.
  virtual bool open(int width, int height, bool visible) = 0;
  // Feeds window events into Input; false once the window was closed.
  virtual bool pollEvents() = 0;
  // Shows the frame just drawn.
  virtual void present() = 0;
  // Writes the frame just drawn as a PNG; false on failure.
  virtual bool screenshot(const std::string& path) = 0;

  // Made by the renderer layer when it is linked in; null otherwise.
  using Factory = std::unique_ptr<FrontEnd> (*)();
  static void setFactory(Factory f);
  static std::unique_ptr<FrontEnd> create();
};
