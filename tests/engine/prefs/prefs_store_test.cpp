// What the store keeps through kills, damaged files, a second instance and a folder that cannot
// be written: the file on disk is always the last complete write, and nothing is reported saved
// that is not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "support/prefs_folder.h"

namespace sw {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

class PrefsStoreTest : public PrefsFolderTest {
 protected:
  PrefsStoreTest() : PrefsFolderTest("stackwood-store-") {}
  void SetUp() override {
    PrefsFolderTest::SetUp();
    Prefs::ExpectInt("coinNum", 0, INT_MAX);
    Prefs::ExpectString("player");
  }
  static nlohmann::json ReadJson(const fs::path& path) {
    return nlohmann::json::parse(ReadAll(path), nullptr, false);
  }
  std::vector<std::string> TraceEvents(const fs::path& path) {
    Trace::Close();
    std::vector<std::string> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      events.push_back(line.substr(line.find("\"event\"")));
    }
    return events;
  }
};

TEST_F(PrefsStoreTest, OneProcessOwnsADataFolderAtATime) {
  PrefsStore first;
  ASSERT_TRUE(first.Open(folder.string(), nullptr));
  first.Set({{"coinNum", 485}});

  // A second store on the same folder (another instance, as far as the lock can tell) is refused
  // with one line that names the folder and the holder, and writes nothing.
  PrefsStore second;
  std::string error;
  EXPECT_FALSE(second.Open(folder.string(), &error));
  EXPECT_THAT(error, HasSubstr("'" + folder.string() + "' is in use by another Stackwood"));
  EXPECT_THAT(error, HasSubstr("(process " + std::to_string(::getpid()) + ")"));
  EXPECT_EQ(error.find('\n'), std::string::npos);
  second.Set({{"coinNum", 207}});
  EXPECT_EQ(ReadJson(settings())["coinNum"], 485);

  // Once the first lets go, the folder is free.
  first.Close();
  ASSERT_TRUE(second.Open(folder.string(), &error)) << error;
  EXPECT_EQ(second.GetInt("coinNum", 0), 485);
}

// The recovery of a damaged file keeps a complete settings file at every moment: here the
// write-back of the usable values cannot be made at all (every temporary name this run would
// use is taken), which is the kill between the two steps held open. The next start still finds
// the file and recovers the same values.
TEST_F(PrefsStoreTest, ARecoveryThatCannotWriteBackLeavesTheDamagedFileInPlace) {
  const std::string text = R"({"coinNum": 300, "player": 12})";
  std::ofstream(settings()) << text;
  for (int n = 1; n <= 100; ++n) {
    fs::create_directories(
        folder / ("settings.json.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
  }
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 300);
  ASSERT_FALSE(Prefs::keptAsidePath().empty());
  EXPECT_EQ(ReadAll(Prefs::keptAsidePath()), text);
  EXPECT_EQ(ReadAll(settings()), text) << "never a moment without settings.json";
  Prefs::Close();

  for (int n = 1; n <= 100; ++n) {
    fs::remove(folder /
               ("settings.json.tmp." + std::to_string(::getpid()) + "." + std::to_string(n)));
  }
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 300);
  EXPECT_EQ(ReadJson(settings()), nlohmann::json::parse(R"({"coinNum": 300})"));
}

// A run killed after its last write was flushed but before the rename, with no settings file in
// place (as an older version's recovery could leave it): that write is the only complete copy,
// and it is put in place, never deleted. A torn one beside it goes.
TEST_F(PrefsStoreTest, TheOnlyCompleteCopyLeftByAKillIsPutInPlace) {
  std::ofstream(folder / "settings.json.tmp.999999998.1") << R"({"coinNum": 77})";
  std::ofstream(folder / "settings.json.tmp.999999999.2") << R"({"coinNum": 7)";
  fs::last_write_time(
      folder / "settings.json.tmp.999999999.2",
      fs::last_write_time(folder / "settings.json.tmp.999999998.1") + std::chrono::seconds(5));
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 77);
  EXPECT_EQ(ReadJson(settings())["coinNum"], 77);
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp.999999998.1"));
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp.999999999.2"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("the last complete write"));

  // With a settings file in place, a stale temporary is an unfinished write and goes.
  Prefs::Close();
  std::ofstream(folder / "settings.json.tmp.999999998.3") << R"({"coinNum": 5})";
  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  EXPECT_EQ(Prefs::GetInt("coinNum", 0), 77);
  EXPECT_FALSE(fs::exists(folder / "settings.json.tmp.999999998.3"));
}

TEST_F(PrefsStoreTest, ValuesSetTogetherAreWrittenTogether) {
  PrefsStore store;
  ASSERT_TRUE(store.Open(folder.string(), nullptr));
  ASSERT_TRUE(Trace::Open((folder / "trace.jsonl").string(), nullptr));
  Prefs::SetInts({{"savedLevelNum", 2}, {"curLevelNum", 1}});
  EXPECT_EQ(store.filesWritten(), 1u);
  EXPECT_EQ(ReadJson(settings()),
            nlohmann::json::parse(R"({"savedLevelNum": 2, "curLevelNum": 1})"));
  EXPECT_EQ(TraceEvents(folder / "trace.jsonl"),
            (std::vector<std::string>{R"("event":"setting","key":"savedLevelNum","value":2})",
                                      R"("event":"setting","key":"curLevelNum","value":1})"}));
}

// A name with a byte that is not UTF-8 loses only the name; one typed so is stored with the
// byte replaced, never thrown on.
TEST_F(PrefsStoreTest, ABrokenUtf8NameDropsOnlyTheName) {
  struct Case {
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"{\"coinNum\": 485, \"savedLevelNum\": 5, \"player\": \"Ann\xff\"}", true},
      {"{\"coinNum\": 485, \"savedLevelNum\": 5, \"player\": \"\xc3\x28\"}", true},
      {"{\"coinNum\": 485, \"savedLevelNum\": 5, \"pl\xe2\x82yer\": \"Ann\"}", true},
      // Overlong and surrogate forms are not UTF-8 either.
      {"{\"coinNum\": 485, \"savedLevelNum\": 5, \"player\": \"\xc0\xaf \xed\xa0\x80\"}", true},
      // Outside a text, the file itself is broken.
      {"{\"coinNum\": 485, \"savedLevelNum\": 5, \xff \"player\": \"Ann\"}", false},
  };
  for (const Case& c : cases) {
    log.clear();
    std::ofstream(settings(), std::ios::binary) << c.text;
    ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
    EXPECT_EQ(Prefs::GetInt("coinNum", 0), c.readable ? 485 : 0) << c.text;
    EXPECT_EQ(Prefs::GetInt("savedLevelNum", 0), c.readable ? 5 : 0) << c.text;
    EXPECT_FALSE(Prefs::HasKey("player")) << c.text;
    ASSERT_FALSE(Prefs::keptAsidePath().empty()) << c.text;
    EXPECT_EQ(ReadAll(Prefs::keptAsidePath()), c.text);
    if (c.readable) {
      EXPECT_THAT(log[0], HasSubstr("not UTF-8")) << c.text;
      EXPECT_EQ(ReadJson(settings()),
                nlohmann::json::parse(R"({"coinNum": 485, "savedLevelNum": 5})"));
    }
    Prefs::Close();
    fs::remove_all(folder);
    fs::create_directories(folder);
  }

  ASSERT_TRUE(Prefs::Open(folder.string(), nullptr));
  Prefs::SetString("player", "Bo\xff");
  EXPECT_EQ(Prefs::GetString("player"), "Bo\xEF\xBF\xBD");
  EXPECT_EQ(ReadJson(settings())["player"], "Bo\xEF\xBF\xBD");
}

// A folder the file cannot be saved in (here the file's name is taken by a folder, which stops a
// rename even for root) traces each failed save after the value it failed to keep.
TEST_F(PrefsStoreTest, AFailedSaveIsTracedAsFailed) {
  for (const auto writes : {PrefsStore::Writes::kAtOnce, PrefsStore::Writes::kInBackground}) {
    const fs::path tracePath = folder / "trace.jsonl";
    ASSERT_TRUE(Trace::Open(tracePath.string(), nullptr));
    PrefsStore store(writes);
    ASSERT_TRUE(store.Open(folder.string(), nullptr));
    fs::create_directories(settings() / "taken");
    log.clear();
    store.Set({{"coinNum", 9}});
    store.EndFrame();
    store.Flush();
    EXPECT_EQ(store.filesWritten(), 0u);
    const auto events = TraceEvents(tracePath);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], R"("event":"setting","key":"coinNum","value":9})");
    EXPECT_THAT(events[1], HasSubstr(R"("event":"save_failed","file":")" + settings().string()));
    EXPECT_THAT(events[1], HasSubstr("Is a directory"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("cannot save the settings file"));
    store.Close();
    fs::remove_all(settings());
  }
}

// In the background, a frame's changes make one write, after the frame; Flush waits for it, and
// Close writes what is still pending.
TEST_F(PrefsStoreTest, BackgroundWritesAreOnePerFrameAndFlushedOnRequest) {
  PrefsStore store(PrefsStore::Writes::kInBackground);
  ASSERT_TRUE(store.Open(folder.string(), nullptr));
  store.Set({{"coinNum", 1}});
  store.Set({{"player", "Ann"}});
  EXPECT_FALSE(fs::exists(settings())) << "nothing is written inside the frame";
  store.EndFrame();
  store.Flush();
  EXPECT_EQ(store.filesWritten(), 1u);
  EXPECT_EQ(ReadJson(settings()), nlohmann::json::parse(R"({"coinNum": 1, "player": "Ann"})"));

  store.EndFrame();
  store.Flush();
  EXPECT_EQ(store.filesWritten(), 1u) << "a frame without changes writes nothing";

  store.Set({{"coinNum", 2}});
  store.Close();
  EXPECT_EQ(ReadJson(settings())["coinNum"], 2);
}

// The file is the JSON library's text of the values, indented by two, whatever the values hold:
// plain ones are written without the library, so each case is checked against its text.
TEST_F(PrefsStoreTest, TheFileIsTheIndentedJsonOfItsValues) {
  const std::vector<std::vector<std::pair<std::string, Prefs::Value>>> cases = {
      {},
      {{"coinNum", 0}},
      {{"coinNum", INT_MAX}, {"low", INT_MIN}, {"player", "Ann Lee ~!?{}[]:,"}, {"x", ""}},
      {{"player", "say \"hi\""}, {"path", "a\\b/c"}},
      {{"player", "tab\tline\ncontrol\x01\x7f"}},
      {{"player", "Zo\xC3\xAB \xE2\x98\x85"},
       {"broken",
        "a\xFF"
        "b"}},
      {{"k\xC3\xA9y", 3}, {"quote\"key", 4}},
      // More new keys than the store has entries ready for, in no order, one of them long.
      [] {
        std::vector<std::pair<std::string, Prefs::Value>> many;
        for (int i = 0; i < 12; ++i) {
          many.emplace_back("key" + std::to_string((i * 7) % 12), i);
        }
        many.emplace_back(std::string(70, 'z'), "long");
        many.emplace_back("a", 1);
        return many;
      }(),
  };
  for (const auto& values : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    PrefsStore store(PrefsStore::Writes::kInBackground);
    ASSERT_TRUE(store.Open(folder.string(), nullptr));
    store.Set("gone", 0);
    store.DeleteKey("gone");  // so that an empty store writes its file too
    nlohmann::json expected = nlohmann::json::object();
    for (const auto& [key, value] : values) {
      store.Set(key, value);
      if (const int* number = std::get_if<int>(&value)) {
        expected[key] = *number;
      } else {
        expected[key] = std::get<std::string>(value);
      }
    }
    store.EndFrame();
    store.Flush();
    const std::string text =
        expected.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    EXPECT_EQ(ReadAll(settings()), text)
        << "values: " << expected.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    store.Close();
  }
}

// Killed at any moment of a burst of frames, the file is whole and holds at least everything a
// Flush had confirmed.
TEST_F(PrefsStoreTest, AKillDuringBackgroundWritesLeavesTheLastCompleteFile) {
  for (int round = 0; round < 3; ++round) {
    fs::remove_all(folder);
    const KilledWriter writer = KillWhileWriting(
        [this](const std::function<void(int)>& report) {
          PrefsStore store(PrefsStore::Writes::kInBackground);
          if (!store.Open(folder.string(), nullptr)) {
            return;
          }
          for (int i = 1;; ++i) {
            store.Set({{"player", std::string(static_cast<size_t>(i % 300), 'x')}, {"counter", i}});
            store.EndFrame();
            if (i % 7 == 0) {
              store.Flush();
              report(i);
            }
          }
        },
        20 + round * 15);
    ASSERT_TRUE(writer.killed);
    const int last = writer.lastReported;

    const nlohmann::json j = ReadJson(settings());
    ASSERT_FALSE(j.is_discarded()) << "torn settings file";
    ASSERT_TRUE(j.contains("counter"));
    EXPECT_GE(j["counter"].get<int>(), last);
    EXPECT_EQ(j["player"], std::string(static_cast<size_t>(j["counter"].get<int>() % 300), 'x'))
        << "the values of one frame come from one write";
  }
}

}  // namespace
}  // namespace sw
