/*
 * Passes the command line to WebApp::run and returns its result.
 */
#include <string>
#include <vector>

#include "app/WebApp.h"

// Starting at argv + 1 leaves out the program name.
int main(int argc, char** argv) { return WebApp::run(std::vector<std::string>(argv + 1, argv + argc)); }
