/*
 * Folds the numbers from runHeap(240) into one 64-bit hash and prints it.
 */
#include <cstring>
#include "PhysicsTestKit.h"
namespace {
#include "/tmp/heap.inc"
}
TEST(TmpHash, Print) {
  auto v = runHeap(240);
  uint64_t h = 1469598103934665603ull;
  for (uint32_t x : v) { h ^= x; h *= 1099511628211ull; }
  printf("HEAPHASH %016llx\n", (unsigned long long)h);
}
