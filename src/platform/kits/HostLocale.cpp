/*
 * Lists the user's preferred languages by asking the browser in a web build and SDL otherwise,
 * keeping the order the source gives.
 */
#include "platform/kits/HostLocale.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <sstream>

// The page's languages, one per line, into buf (at most size bytes with the 0).
EM_JS(void, quartet_browser_languages, (char* buf, int size), {
  var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  stringToUTF8(Array.prototype.join.call(list, "\n"), buf, size);
});

std::vector<std::string> HostLocale::preferred() {
  std::vector<std::string> out;
  char buf[512] = {};
  quartet_browser_languages(buf, static_cast<int>(sizeof buf));
  std::istringstream in(buf);
  // An empty line is skipped, so a browser that reports no language gives an empty list.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}
#else
#include <SDL.h>

std::vector<std::string> HostLocale::preferred() {
  std::vector<std::string> out;
  SDL_Locale* list = SDL_GetPreferredLocales();
  if (!list) return out;
  // SDL ends the array with an entry whose language is null. The country may be null too, and then
  // the bare language is used.
  for (SDL_Locale* l = list; l->language; ++l)
    out.push_back(l->country ? std::string(l->language) + "-" + l->country : std::string(l->language));
  SDL_free(list);
  return out;
}
#endif
