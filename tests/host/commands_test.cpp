/*
 * Runs commands by name through dispatch_command and checks which names it takes, how it refuses
 * bad arguments and what its answers hold. The call helper parses a JSON text and passes it on
 * with an environment that has no downloads folder. An answer is empty for an unknown name, a
 * Failure with a text, or a value such as ordered JSON; refusal folds these into one string for
 * the table of bad arguments.
 */
#include "host/commands.hpp"

#include <gtest/gtest.h>

namespace varnoket::host {
namespace {

using nlohmann::json;

// The folder lookup answers nullopt, so the results do not depend on a downloads folder of the
// machine running the tests.
CommandEnv no_downloads() {
  return CommandEnv{[] { return std::optional<std::filesystem::path>{}; }};
}

// args_json must be valid JSON: a parse error is only recorded by EXPECT_TRUE, and args is
// dereferenced all the same.
std::optional<Answer> call(std::string_view name, const char* args_json) {
  auto args = CallArgs::parse(args_json);
  EXPECT_TRUE(args.ok()) << args_json;
  return dispatch_command(name, *args, no_downloads());
}

// The two bracketed strings match no expected text, so a failed comparison shows whether the
// command was unknown or was carried out.
std::string refusal(const std::optional<Answer>& a) {
  if (!a) return "<not handled>";
  if (const auto* f = std::get_if<Failure>(&*a)) return f->text;
  return "<no failure>";
}

// Names are matched whole and by case: one letter short or a capital is enough to miss. The empty
// optional, unlike a Failure, tells the caller that nobody handled the call.
TEST(Dispatch, UnknownNamesAreLeftToTheShell) {
  EXPECT_FALSE(call("get_printer", "{}").has_value());
  EXPECT_FALSE(call("Get_Printers", "{}").has_value());
  EXPECT_FALSE(call("", "{}").has_value());
}

// This command reads no argument, so neither null nor a raw payload, which other commands refuse
// at their first key, changes the answer.
TEST(Dispatch, RunningTranslatedIsAlwaysFalse) {
  for (const char* args : {"{}", "{\"x\":1}", "null"}) {
    auto a = call("running_translated", args);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(std::get<nlohmann::ordered_json>(*a), nlohmann::ordered_json(false));
  }
  auto raw = dispatch_command("running_translated", CallArgs::raw_payload(), no_downloads());
  EXPECT_EQ(std::get<nlohmann::ordered_json>(*raw), nlohmann::ordered_json(false));
}

// `text` is the complete refusal, compared for equality, so a change in the frame or in the reason
// breaks its row.
struct RefusalCase {
  const char* command;
  const char* args;
  const char* text;
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, RejectWithTheFrameAndRunNoBody) {
  const auto& c = GetParam();
  EXPECT_EQ(refusal(call(c.command, c.args)), c.text);
}

// The rows sit at the edges of each type: 4294967296 is one above the largest u32 and 256 one
// above the largest u8. A whole number out of range is an "invalid value", a fraction or a string
// an "invalid type". A fault inside `format` is reported under `format`, with the inner field
// named only in the reason.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    testing::Values(
        RefusalCase{
            "get_page_size", "{}",
            "invalid args `printerName` for command `get_page_size`: command get_page_size missing required key "
            "printerName"},
        RefusalCase{"print_bytes", R"({"data":[37],"copies":-1})",
                    "invalid args `copies` for command `print_bytes`: invalid value: integer `-1`, expected u32"},
        RefusalCase{
            "print_bytes", R"({"data":[37],"copies":1.5})",
            "invalid args `copies` for command `print_bytes`: invalid type: floating point `1.5`, expected u32"},
        RefusalCase{
            "print_bytes", R"({"data":[37],"copies":4294967296})",
            "invalid args `copies` for command `print_bytes`: invalid value: integer `4294967296`, expected u32"},
        RefusalCase{"set_page_size", R"({"printerName":"Z","widthMm":"58","heightMm":40})",
                    "invalid args `widthMm` for command `set_page_size`: invalid type: string \"58\", expected f64"},
        RefusalCase{"set_page_size", R"({"printerName":"Z","widthMm":58})",
                    "invalid args `heightMm` for command `set_page_size`: command set_page_size missing required key "
                    "heightMm"},
        RefusalCase{"save_download", R"({"name":"a.pdf","data":[1,256]})",
                    "invalid args `data` for command `save_download`: invalid value: integer `256`, expected u8"},
        RefusalCase{"save_download", R"({"name":"a.pdf","data":[1,-2]})",
                    "invalid args `data` for command `save_download`: invalid value: integer `-2`, expected u8"},
        RefusalCase{"save_download", R"({"name":"a.pdf","data":"JVBERg=="})",
                    "invalid args `data` for command `save_download`: invalid type: string \"JVBERg==\", expected a "
                    "sequence"},
        RefusalCase{"print_bytes", R"({"data":[37],"format":{"widthMm":58}})",
                    "invalid args `format` for command `print_bytes`: missing field `heightMm`"},
        RefusalCase{"print_bytes", R"({"data":[37],"format":{"widthMm":58,"heightMm":40,"rotation":90.5}})",
                    "invalid args `format` for command `print_bytes`: invalid type: floating point `90.5`, expected "
                    "i64"},
        RefusalCase{"print_file", R"({"path":null})",
                    "invalid args `path` for command `print_file`: invalid type: null, expected a string"},
        RefusalCase{"sign_document", R"({"documentBase64":"QQ==","thumbprint":"ab"})",
                    "invalid args `documentType` for command `sign_document`: command sign_document missing required "
                    "key documentType"},
        // The first refused argument ends decoding: data is never looked at.
        RefusalCase{"save_download", R"({"data":[1,256]})",
                    "invalid args `name` for command `save_download`: command save_download missing required key "
                    "name"}));

// A raw payload has no keys to look up, so its reason differs from the "missing required key"
// given for an empty object.
TEST(Dispatch, ARawBytesPayloadIsRefusedAtTheFirstKey) {
  auto a = dispatch_command("get_page_size", CallArgs::raw_payload(), no_downloads());
  EXPECT_EQ(refusal(a),
            "invalid args `printerName` for command `get_page_size`: command get_page_size expected a value for key "
            "printerName but the IPC call used a bytes payload");
}

TEST(Dispatch, NullAndUnknownKeysMeanAbsent) {
  // Reaches the body (no refusal frame) although optional keys are null and
  // an unknown key is present.
  auto a = call("print_bytes", R"({"data":[37,80],"printerName":null,"format":null,"copies":null,"purpose":"x"})");
  ASSERT_TRUE(a.has_value());
  // Whether the printing itself works depends on the machine, so a Failure is accepted here as
  // long as it is not an argument refusal.
  if (const auto* f = std::get_if<Failure>(&*a)) {
    EXPECT_EQ(f->text.find("invalid args"), std::string::npos);
  }
}

// The rule clamps and never refuses: nothing and 0 become 1, while 101 and the largest u32,
// 4294967295, become 100. 1, 7 and 100 pass unchanged.
TEST(CopiesRule, ZeroAndNothingGiveOneAndTheTopIsAHundred) {
  struct {
    std::optional<std::uint32_t> in;
    std::uint32_t out;
  } cases[] = {{std::nullopt, 1}, {0, 1}, {1, 1}, {7, 7}, {100, 100}, {101, 100}, {250, 100}, {4294967295u, 100}};
  for (const auto& c : cases) EXPECT_EQ(apply_copies_rule(c.in), c.out);
}

}  // namespace
}  // namespace varnoket::host

namespace varnoket::host {
namespace {

// The answer has to be ordered_json: plain nlohmann::json sorts its keys and would move
// csptestPath ahead of searched and version.
TEST(Dispatch, RecordsKeepTheirKeyOrderOnTheWayToThePage) {
  auto a = call("crypto_available", "{}");
  ASSERT_TRUE(a.has_value());
  // std::get throws on a Failure, so a machine without the tools must still get a normal record;
  // only its keys are compared, not its values.
  const auto& status = std::get<nlohmann::ordered_json>(*a);
  std::vector<std::string> keys;
  for (const auto& [key, value] : status.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"available", "certmgrPath", "cryptcpPath", "version", "searched",
                                            "csptestPath"}));
}

}  // namespace
}  // namespace varnoket::host
