/*
 * Drives StorePlugin as a page would: each helper sends an operation with JSON arguments, runs the
 * main loop until the reply is there and parses it. A load answers with a rid, which the later
 * operations pass to name their store. Changes reach the disk after a pause, at once on save, or
 * on exit. Building a second plugin over the same folder plays the part of a new start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "recording_reply.hpp"
#include "shell/gtk/plugins/store.hpp"
#include "temp_dir.hpp"

namespace varnoket::shell {
namespace {

using testing::RecordingReply;
using testing::run_loop_for;
using testing::run_loop_until;
using Json = nlohmann::ordered_json;

// Only ends a hang: the plugin's own pauses are a fraction of a second.
constexpr unsigned kHangMs = 60000;

class StorePluginTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Declared after dir, so it is destroyed first, while the temporary folder is still there.
  std::unique_ptr<StorePlugin> plugin = std::make_unique<StorePlugin>(dir.path() / "data");

  // Calls an operation and waits for its answer on the main loop.
  std::shared_ptr<RecordingReply> call(std::string_view op, const Json& args) {
    auto reply = std::make_shared<RecordingReply>();
    plugin->handle(op, args.dump(), reply);
    // A timeout records a failure but does not stop the test: the reply then comes back with an
    // empty answer and failed() false.
    EXPECT_TRUE(run_loop_until([&] { return reply->answered(); }, kHangMs)) << op;
    return reply;
  }
  // Parses without exceptions, so an answer that is no JSON gives a discarded value, which equals
  // nothing it is compared with.
  Json ok(std::string_view op, const Json& args) {
    auto r = call(op, args);
    EXPECT_FALSE(r->failed()) << op << ": " << r->answer();
    return Json::parse(r->answer(), nullptr, false);
  }
  // An error answer is no number, so get throws here and ends the test before a wrong rid can be
  // used.
  std::int64_t load(const std::string& file, const Json& defaults = Json::object()) {
    return ok("load", {{"path", file}, {"defaults", defaults}}).get<std::int64_t>();
  }
  std::filesystem::path file(const std::string& name) const { return dir.path() / "data" / name; }
  // A missing file also gives a discarded value, so comparing it with expected content fails.
  Json on_disk(const std::string& name) const {
    std::ifstream in(file(name));
    std::ostringstream s;
    s << in.rdbuf();
    return Json::parse(s.str(), nullptr, false);
  }
};

TEST_F(StorePluginTest, LongNamesSaveAndKilledWritesAreClearedAtStart) {
  // 255 bytes is the longest name the file system takes, so the save works only if the temporary
  // name is not built by adding to it.
  const std::string name(255, 's');
  const auto rid = load(name);
  ok("set", {{"rid", rid}, {"key", "k"}, {"value", 1}});
  ok("save", {{"rid", rid}});
  EXPECT_EQ(on_disk(name), Json({{"k", 1}}));

  std::ofstream(file(".varnoket-write-Ab12Cd")) << "{\"half\":";
  // No load is made after this, so the half-written file has to go while the plugin is being
  // built.
  plugin = std::make_unique<StorePlugin>(dir.path() / "data");
  EXPECT_FALSE(std::filesystem::exists(file(".varnoket-write-Ab12Cd")));
  EXPECT_TRUE(std::filesystem::exists(file(name)));
}

TEST_F(StorePluginTest, WritesAShortWhileAfterTheLastChange) {
  const auto rid = load(".settings.dat");
  // Taken before the change is sent, so the time measured can't come out shorter than the plugin's
  // own pause.
  const auto changed = std::chrono::steady_clock::now();
  ok("set", {{"rid", rid}, {"key", "work"}, {"value", {{"listAutoLoad", 200}}}});
  // A loaded machine may write late, never early.
  ASSERT_TRUE(run_loop_until([&] { return std::filesystem::exists(file(".settings.dat")); }, kHangMs));
  EXPECT_GE(std::chrono::steady_clock::now() - changed, std::chrono::milliseconds(100));
  EXPECT_EQ(on_disk(".settings.dat"), Json({{"work", {{"listAutoLoad", 200}}}}));
  struct stat st {};
  ASSERT_EQ(::stat(file(".settings.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StorePluginTest, ALaterChangePostponesTheWrite) {
  const auto rid = load("credentials.dat");
  ok("set", {{"rid", rid}, {"key", "device_jwt"}, {"value", "a"}});
  // Neither wait reaches the 100 ms taken above as the least pause, but the two together pass it.
  // A timer that the second set did not restart could have written the file by then.
  run_loop_for(70);
  ok("set", {{"rid", rid}, {"key", "refresh_token"}, {"value", "b"}});
  run_loop_for(70);
  // 140 ms after the first change, 70 ms after the last: nothing yet.
  EXPECT_FALSE(std::filesystem::exists(file("credentials.dat")));
  ASSERT_TRUE(run_loop_until([&] { return std::filesystem::exists(file("credentials.dat")); }, kHangMs));
  EXPECT_EQ(on_disk("credentials.dat"), Json({{"device_jwt", "a"}, {"refresh_token", "b"}}));
}

TEST_F(StorePluginTest, SaveWritesAtOnce) {
  const auto rid = load(".device.dat");
  ok("set", {{"rid", rid}, {"key", "vn_device_id"}, {"value", "id-1"}});
  ok("save", {{"rid", rid}});
  // The answer comes once the file is written.
  EXPECT_EQ(on_disk(".device.dat"), Json({{"vn_device_id", "id-1"}}));
}

TEST_F(StorePluginTest, ExitWritesAndANewStartReadsTheValues) {
  auto rid = load("credentials.dat");
  ok("set", {{"rid", rid}, {"key", "device_jwt"}, {"value", "x.y.z"}});
  // The loop doesn't run between this call and the read below, so the write must be finished when
  // on_exit returns.
  plugin->on_exit();
  EXPECT_EQ(on_disk("credentials.dat"), Json({{"device_jwt", "x.y.z"}}));

  plugin = std::make_unique<StorePlugin>(dir.path() / "data");
  // Defaults fill in keys that the file lacks: device_jwt comes from the file and refresh_token
  // from here. A key found in neither answers with exists false, which tells it from a stored
  // null.
  rid = load("credentials.dat", {{"refresh_token", "default"}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "device_jwt"}}), Json({{"exists", true}, {"value", "x.y.z"}}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "refresh_token"}}), Json({{"exists", true}, {"value", "default"}}));
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "missing"}}), Json({{"exists", false}, {"value", nullptr}}));
}

TEST_F(StorePluginTest, AnswersTheOperationsOfAKeyValueStore) {
  const auto rid = load("s.dat", {{"d", 1}});
  // This second load passes empty defaults, yet the first ones stay in force, as the reset further
  // down shows.
  EXPECT_EQ(load("s.dat"), rid);  // one store per file
  ok("set", {{"rid", rid}, {"key", "a"}, {"value", {1, 2}}});
  EXPECT_EQ(ok("has", {{"rid", rid}, {"key", "a"}}), true);
  EXPECT_EQ(ok("keys", {{"rid", rid}}), Json({"d", "a"}));
  EXPECT_EQ(ok("values", {{"rid", rid}}), Json({1, {1, 2}}));
  // Written as JSON text because nlohmann turns a braced list of pairs that start with a string
  // into an object, here {"d":1,"a":[1,2]}.
  EXPECT_EQ(ok("entries", {{"rid", rid}}), Json::parse(R"([["d",1],["a",[1,2]]])"));
  EXPECT_EQ(ok("length", {{"rid", rid}}), 2);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "a"}}), true);
  EXPECT_EQ(ok("delete", {{"rid", rid}, {"key", "a"}}), false);
  ok("clear", {{"rid", rid}});
  EXPECT_EQ(ok("length", {{"rid", rid}}), 0);
  // While clear leaves the store empty, reset puts the defaults back.
  ok("reset", {{"rid", rid}});
  EXPECT_EQ(ok("entries", {{"rid", rid}}), Json::parse(R"([["d",1]])"));
  ok("set", {{"rid", rid}, {"key", "b"}, {"value", true}});
  ok("save", {{"rid", rid}});
  // Not saved, so reload drops it and the saved true returns. The reload follows at once, before
  // the postponed write could put false in the file.
  ok("set", {{"rid", rid}, {"key", "b"}, {"value", false}});
  ok("reload", {{"rid", rid}});
  EXPECT_EQ(ok("get", {{"rid", rid}, {"key", "b"}}), Json({{"exists", true}, {"value", true}}));
}

TEST_F(StorePluginTest, RefusesBadNamesUnknownStoresAndUnreadableFiles) {
  for (const char* name : {"../escape.dat", "sub/x.dat", ".."}) {
    auto r = call("load", {{"path", name}});
    EXPECT_TRUE(r->failed()) << name;
    EXPECT_NE(r->answer().find("invalid store name"), std::string::npos) << r->answer();
  }
  // Seen from the data folder, "../escape.dat" would land here.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.dat"));
  EXPECT_TRUE(call("get", {{"rid", 99}, {"key", "a"}})->failed());
  EXPECT_TRUE(call("set", {{"rid", "1"}, {"key", "a"}})->failed());
}

// A damaged file must not make every later change of its store fail: it is
// renamed with the date, kept byte for byte, and the store starts afresh.
TEST_F(StorePluginTest, SetsAnUnreadableFileAsideAndStartsAfresh) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Nested deeper than a copy of it could go without overflowing the stack.
  const std::string deep = "{\"work\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // The list is valid JSON but no object, so it counts as unreadable too.
  const Case cases[] = {{"cut.dat", "{\"work\": {\"autoComplete\": tr"},
                        {"noise.dat", std::string("\x93\x00\xff\x10garbage\x7f", 14)},
                        {"list.dat", "[1, 2]"},
                        {"deep.dat", deep}};
  // An ofstream makes no folders, so without this the damaged files would silently not be written.
  std::filesystem::create_directories(dir.path() / "data");
  for (const auto& c : cases) {
    std::ofstream(file(c.name), std::ios::binary) << c.bytes;
    const auto rid = load(c.name, {{"kept", 1}});
    EXPECT_EQ(ok("entries", {{"rid", rid}}), Json::array({Json::array({"kept", 1})})) << c.name;
    // Answers with the new name of the damaged file, or with null when there is nothing to tell.
    const Json aside = ok("set_aside", {{"rid", rid}});
    ASSERT_TRUE(aside.is_string()) << c.name;
    // The rest of the name holds the date, so only its beginning can be compared.
    EXPECT_EQ(aside.get<std::string>().rfind(std::string(c.name) + ".unreadable-", 0), 0u) << aside;
    std::ifstream in(file(aside.get<std::string>()), std::ios::binary);
    std::ostringstream copy;
    copy << in.rdbuf();
    EXPECT_EQ(copy.str(), c.bytes) << c.name;
    // Told once.
    EXPECT_EQ(ok("set_aside", {{"rid", rid}}), Json());
    ok("set", {{"rid", rid}, {"key", "work"}, {"value", 2}});
    ok("save", {{"rid", rid}});
    EXPECT_EQ(on_disk(c.name), Json({{"kept", 1}, {"work", 2}})) << c.name;
  }
  // A file that doesn't exist yet is not a damaged one.
  EXPECT_EQ(ok("set_aside", {{"rid", load("fine.dat")}}), Json());
}

TEST_F(StorePluginTest, AnUnreadableFileThatCannotBeSetAsideStaysAndIsRefused) {
  // The longest name leaves no room for the date.
  const std::string name(255, 'b');
  std::filesystem::create_directories(dir.path() / "data");
  std::ofstream(file(name)) << "{\"a\":";
  // The refusal hands out no rid, so no later set or save can write over the damaged file.
  auto r = call("load", {{"path", name}});
  EXPECT_TRUE(r->failed());
  EXPECT_NE(r->answer().find("not valid JSON"), std::string::npos) << r->answer();
  EXPECT_TRUE(std::filesystem::exists(file(name)));
}

}  // namespace
}  // namespace varnoket::shell
