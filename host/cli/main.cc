// The tavrelle program.
#include <iostream>

#include "host/cli/cli.h"

// The allocator's settings, which jemalloc reads as it starts (the build links it ahead of the C
// library; without it this is an unused text): memory the pages freed goes back to the system
// within about a second, by a thread of the allocator's own, whether or not more requests come.
extern "C" {
__attribute__((visibility("default"), used)) const char* malloc_conf =
    "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = tavrelle::host::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
