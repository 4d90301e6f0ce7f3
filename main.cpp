#include <cstdio>
#include <cstring>

#include "Version.h"

// Placeholder entry point until the application frame lands.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) std::printf("Quillbarrow %s\n", qb::kVersion);
  return 0;
}
