// The browser has no native stack walk: stack logs carry only their heading.
#pragma once
#include <cstdlib>

inline int backtrace(void**, int) { return 0; }
inline char** backtrace_symbols(void* const*, int) { return nullptr; }
