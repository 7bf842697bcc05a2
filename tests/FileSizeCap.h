#pragma once
#include <sys/resource.h>

#include <csignal>

// A full disk, as a child process meets it: no file it writes may grow past
// `bytes`. Returns the cap it had, so the child can give the room back.
// The cap holds for the process and what it starts; use it only in a child.
inline rlim_t capFileSize(rlim_t bytes) {
  rlimit lim{};
  getrlimit(RLIMIT_FSIZE, &lim);
  const rlim_t had = lim.rlim_cur;
  lim.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &lim);
  return had;
}

// A test child that writes past its cap gets a failed write, as the game does
// (its main ignores the signal), instead of being killed.
inline void failWritesPastTheCap() { std::signal(SIGXFSZ, SIG_IGN); }
