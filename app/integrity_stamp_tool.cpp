// quentor_stamp FILE: the post-build step that writes the integrity stamp
// into a freshly linked quentor executable (app/integrity_stamp.h).
#include <cstdio>
#include <string>

#include "app/integrity_stamp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quentor_stamp FILE\n");
    return 2;
  }
  unsigned char marker[16];
  CopyOwnMarker(marker);
  std::string why;
  if (!StampFile(argv[1], marker, why)) {
    std::fprintf(stderr, "quentor_stamp: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
