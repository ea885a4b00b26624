// usage: load_time LIBRARY
//
// Prints the nanoseconds that it takes to load a library, with those that it needs, to bind every
// symbol and to run its initialisers. The C++ runtime is loaded already, as in any C++ program.

#include <dlfcn.h>

#include <iostream>

#include "benchmarks/harness.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: load_time LIBRARY\n";
    return 2;
  }
  void* library = nullptr;
  double const time = Bench::timeOf([&] { library = dlopen(argv[1], RTLD_NOW); });
  if (!library) {
    std::cerr << dlerror() << '\n';
    return 1;
  }
  std::cout << time << '\n';
}
