// The game program's entry point.
#include <cstdio>

int main() {
  std::printf("vosk %s\n", VOSK_VERSION);
  return 0;
}
