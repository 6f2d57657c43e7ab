// Packs the data folder into the one archive that an installed game and the phone's package
// carry: stackwood-pack DATA_FOLDER ARCHIVE [NAME=FOLDER ...]; each NAME=FOLDER adds the files
// of FOLDER under the archive's folder NAME (the phone's build adds its fonts as fonts=...).
#include "engine/fields/data_archive.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: stackwood-pack DATA_FOLDER ARCHIVE [NAME=FOLDER ...]\n";
  if (argc < 3) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  std::vector<sw::ArchiveFolder> more;
  for (int i = 3; i < argc; ++i) {
    const std::string part = argv[i];
    const size_t equals = part.find('=');
    if (equals == 0 || equals == std::string::npos || equals + 1 == part.size()) {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
    more.push_back({part.substr(0, equals), part.substr(equals + 1)});
  }
  std::string error;
  if (!sw::WriteDataArchive(argv[1], argv[2], &error, more)) {
    std::fprintf(stderr, "stackwood-pack: %s\n", error.c_str());
    return 1;
  }
  std::string check;
  if (sw::DataArchive::Open(argv[2], &check) == nullptr) {
    std::fprintf(stderr, "stackwood-pack: the archive written does not read back: %s\n",
                 check.c_str());
    return 1;
  }
  return 0;
}
