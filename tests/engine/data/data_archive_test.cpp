// The data archive: the data folder packed into one file, read back through the same file layer
// as the loose folder, listed from its manifest, and refused as a whole when it is damaged.
#include "engine/fields/data_archive.h"
#include "engine/data/data_check.h"
#include "engine/data/scene_loader.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"
#include "game/framework/game_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/data_folder_fixture.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class DataArchiveTest : public DataFolderTest {
 protected:
  DataArchiveTest() : DataFolderTest("stackwood-archive-") {}
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A small data tree, packed; returns the archive's path.
  std::string PackSmallTree() {
    Write(folder / "tree/materials.json", R"({"materials": []})");
    Write(folder / "tree/levels/level1.json", R"({"object": {"name": "L1"}})");
    Write(folder / "tree/levels/level2.json", R"({"object": {"name": "L2"}})");
    Write(folder / "tree/levels/deep/inner.json", R"({"object": {"name": "In"}})");
    Write(folder / "tree/README.md", "notes for people");
    const std::string archive = (folder / "data.zip").string();
    std::string error;
    EXPECT_TRUE(WriteDataArchive((folder / "tree").string(), archive, &error)) << error;
    return archive;
  }
};

TEST_F(DataArchiveTest, APackedTreeReadsBackThroughTheFileLayerAndListsFromItsManifest) {
  const std::string archive = PackSmallTree();
  SetDataFolder(archive);

  nlohmann::json level;
  std::string error;
  ASSERT_TRUE(JsonParser::ParseFile(archive + "/levels/level2.json", level, &error)) << error;
  EXPECT_EQ(level["object"]["name"], "L2");
  // A path is resolved lexically, as the loader builds them.
  EXPECT_TRUE(DataFileExists(archive + "/levels/deep/../level1.json"));
  EXPECT_FALSE(DataFileExists(archive + "/README.md"));
  EXPECT_FALSE(JsonParser::ParseFile(archive + "/levels/none.json", level, &error));
  EXPECT_EQ(error, archive +
                       "/levels/none.json: cannot open the file (the data archive has no "
                       "such file)");

  EXPECT_TRUE(IsDataFolder(archive));
  EXPECT_TRUE(IsDataFolder(archive + "/levels"));
  EXPECT_FALSE(IsDataFolder(archive + "/lev"));
  std::vector<std::string> files;
  ASSERT_TRUE(ListDataFolder(archive + "/levels", ".json", false, files, &error)) << error;
  EXPECT_EQ(files, (std::vector<std::string>{archive + "/levels/level1.json",
                                             archive + "/levels/level2.json"}));
  ASSERT_TRUE(ListDataFolder(archive, ".json", true, files, &error));
  EXPECT_EQ(files.size(), 4u);  // the manifest itself is not one of the data files
  EXPECT_FALSE(ListDataFolder(archive + "/scenes", ".json", true, files, &error));
  EXPECT_THAT(error, HasSubstr("no such folder"));

  // Packing is repeatable: the same tree gives the same bytes.
  const std::string again = (folder / "again.zip").string();
  ASSERT_TRUE(WriteDataArchive((folder / "tree").string(), again, &error)) << error;
  EXPECT_EQ(Read(archive), Read(again));
}

// A phone's build packs its fonts beside the data: another folder under a name of the archive,
// never over a file of the data.
TEST_F(DataArchiveTest, AnotherFolderIsPackedUnderItsNameAndNeverOverAFile) {
  const std::string archive = PackSmallTree();
  Write(folder / "fonts/Face.ttf", "not really a font");
  Write(folder / "more/level1.json", "{}");
  std::string error;
  ASSERT_TRUE(WriteDataArchive((folder / "tree").string(), archive, &error,
                               {{"fonts", (folder / "fonts").string()}}))
      << error;
  SetDataFolder(archive);
  std::string bytes;
  ASSERT_TRUE(ReadDataFile(archive + "/fonts/Face.ttf", 100, bytes, &error)) << error;
  EXPECT_EQ(bytes, "not really a font");
  EXPECT_FALSE(ReadDataFile(archive + "/fonts/Face.ttf", 5, bytes, &error));
  EXPECT_EQ(error, "expected at most 5 bytes, found more");

  EXPECT_FALSE(WriteDataArchive((folder / "tree").string(), archive, &error,
                                {{"levels", (folder / "more").string()}}));
  EXPECT_THAT(error, HasSubstr("more/level1.json: would be packed as \"levels/level1.json\", "
                               "which is packed already"));
  EXPECT_FALSE(WriteDataArchive((folder / "tree").string(), archive, &error,
                                {{"../up", (folder / "more").string()}}));
  // The archive written before is untouched by the packs that failed.
  SetDataFolder(previousFolder);
  SetDataFolder(archive);
  EXPECT_TRUE(DataFileExists(archive + "/fonts/Face.ttf"));
}

// Every way an archive can be damaged is one message naming it, and nothing of it is used.
TEST_F(DataArchiveTest, ADamagedArchiveIsRefusedAsAWhole) {
  Write(folder / "tree/materials.json", R"({"materials": []})");
  Write(folder / "tree/ab/x1.json", R"({"object": {"name": "One"}})");
  Write(folder / "tree/ab/x2.json", R"({"object": {"name": "Two"}})");
  const std::string path = (folder / "data.zip").string();
  std::string error;
  ASSERT_TRUE(WriteDataArchive((folder / "tree").string(), path, &error)) << error;
  const std::string good = Read(path);
  ASSERT_NE(DataArchive::FromBytes(good, "data.zip", &error), nullptr) << error;

  // Names are changed in the headers only, past the manifest (which would fail its checksum).
  const size_t afterManifest = good.find(std::string("PK\x03\x04", 4), 4);
  auto replaceAll = [&](std::string bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from, afterManifest); at != std::string::npos;
         at = bytes.find(from, at + 1)) {
      bytes.replace(at, from.size(), to);
    }
    return bytes;
  };
  // The central directory entry of the last file, found by its name after the last data.
  const size_t lastName = good.rfind("materials.json");
  const size_t lastEntry = lastName - 46;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string compressed = good;
  compressed[lastEntry + 10] = 8;  // deflate
  std::string flipped = good;
  flipped[good.find("\"Two\"") + 1] = 'X';
  const Case cases[] = {
      {"empty", "", "a file too short for one"},
      {"not a zip", std::string(300, 'x'), "no end of its directory"},
      {"cut short", good.substr(0, good.size() - 30), "no end of its directory"},
      {"cut before its end", good.substr(0, lastEntry) + good.substr(good.size() - 22),
       "a directory outside the file"},
      {"compressed", compressed, "a compressed entry \"materials.json\""},
      {"checksum", flipped, "a damaged entry \"ab/x2.json\" (its checksum does not match)"},
      {"outside the folder", replaceAll(good, "ab/x1.json", "../x1.json"),
       "an entry named \"../x1.json\" outside the data folder"},
      {"absolute", replaceAll(good, "ab/x1.json", "/ab/x1.jso"), "outside the data folder"},
      {"twice", replaceAll(good, "ab/x2.json", "ab/x1.json"), "the entry \"ab/x1.json\" twice"},
      {"no manifest", replaceAll(good, "manifest.json", "manifest.jsox"), "no manifest.json"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(DataArchive::FromBytes(c.bytes, "data.zip", &message), nullptr) << c.what;
    EXPECT_THAT(message, HasSubstr("data.zip: expected a data archive (a zip of stored files), "
                                   "found "))
        << c.what;
    EXPECT_THAT(message, HasSubstr(c.message)) << c.what;
  }

  // As the data root, a damaged archive fails every read with its reason, and its check too.
  Write(path, flipped);
  SetDataFolder(path);
  Scene scene;
  EXPECT_FALSE(LoadScene(scene, "ab/x1.json", &error));
  EXPECT_THAT(error,
              HasSubstr("ab/x1.json: cannot be read: " + path + ": expected a data archive"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(CheckDataFolder(path), 1);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("its checksum does not match"));
}

// The game's own data, packed, checks as clean as the folder; a bad file inside is named by its
// place in the archive.
TEST_F(DataArchiveTest, CheckDataChecksAnArchive) {
  const std::string archive = (folder / "data.zip").string();
  std::string error;
  ASSERT_TRUE(WriteDataArchive(SW_DATA_DIR, archive, &error)) << error;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The shipped data names the game's own layers and sounds.
  DataRules gameContent;
  gameContent.prepare = &RegisterGameContent;
  EXPECT_EQ(CheckDataFolder(archive, gameContent), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(out, HasSubstr(" data files checked, 0 with problems"));
  EXPECT_EQ(DataFolder(), previousFolder);

  fs::copy(SW_DATA_DIR, folder / "tree", fs::copy_options::recursive);
  Write(folder / "tree/levels/level3.json", R"({"object": {"name": 5}})");
  ASSERT_TRUE(WriteDataArchive((folder / "tree").string(), archive, &error)) << error;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(CheckDataFolder(archive, gameContent), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr(archive + "/levels/level3.json: at /object/name: expected a string"));
  EXPECT_EQ(DataFolder(), previousFolder);
}

// A folder that cannot be packed whole is not packed at all: no archive, no half-written file.
TEST_F(DataArchiveTest, AFolderWithAnUnreadableEntryLeavesNoArchive) {
  Write(folder / "tree/materials.json", R"({"materials": []})");
  fs::create_symlink("loop", folder / "tree/loop");
  const std::string archive = (folder / "data.zip").string();
  std::string error;
  EXPECT_FALSE(WriteDataArchive((folder / "tree").string(), archive, &error));
  EXPECT_THAT(error, HasSubstr("tree/loop: cannot be read (Too many levels of symbolic links)"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace sw::test
