// The tavrelle program.
#include <iostream>

#include "host/cli/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = tavrelle::host::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
