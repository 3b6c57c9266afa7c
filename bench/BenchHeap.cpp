// Linked into every benchmark program: the heap the test programs get, since
// the benchmarks' inputs and Google Benchmark itself allocate there too.
#include <cstdint>

extern "C" const uint32_t vosk_heap_default_size = 50331648;
