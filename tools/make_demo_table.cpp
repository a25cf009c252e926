// make_demo_table: writes the program folder's demo table.
//
//   make_demo_table <path-of-CUST.dbf>
#include "demo_table.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_table <path-of-CUST.dbf>\n");
    return 2;
  }
  // Written beside the target and renamed over it: a stopped build leaves no
  // half-written table that looks up to date.
  const std::filesystem::path target = argv[1];
  const std::filesystem::path temporary = target.string() + ".part";
  try {
    demo::WriteDemoTable(temporary.string(), demo::kDemoRecordCount, demo::kDemoSeed);
    std::filesystem::rename(temporary, target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_table: %s\n", e.what());
    return 1;
  }
  return 0;
}
