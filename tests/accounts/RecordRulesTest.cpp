// The merge of a client's write with the stored record, where a wrong rule would let a player
// lift a ban or keep a password in the clear.
#include "server/accounts/RecordRules.h"

#include <gtest/gtest.h>

namespace accounts::rules {
namespace {

Json Parse(const char* text) { return Json::parse(text); }

TEST(MergeClientWrite, KeepsStoredGroupsNameAndBlanksThePassword) {
  struct Case {
    const char* what;
    const char* stored;
    const char* incoming;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"groups dropped by the client come back",
       R"({"name":"a","password":"","groups":["single","banned"]})",
       R"({"_gold":1,"name":"a","password":"plain","groups":[]})",
       R"({"_gold":1,"name":"a","password":"","groups":["single","banned"]})"},
      {"the client adds banned; invented groups are ignored",
       R"({"name":"a","groups":["single"]})",
       R"({"name":"a","groups":["admins","banned"]})",
       R"({"name":"a","groups":["single","banned"]})"},
      {"no stored groups and none but invented ones sent",
       R"({"name":"a"})",
       R"({"name":"a","groups":["admins"],"version":19})",
       R"({"name":"a","version":19})"},
      {"missing name is filled, missing password stays missing",
       R"({"name":"a","password":""})",
       R"({"_gold":3})",
       R"({"_gold":3,"name":"a"})"},
      {"stored groups go before security when the client sent none",
       R"({"name":"a","groups":["banned"]})",
       R"({"name":"a","tanks":[],"security":{"hardware":"d"},"version":19})",
       R"({"name":"a","tanks":[],"groups":["banned"],"security":{"hardware":"d"},"version":19})"},
  };
  for (const Case& c : cases) {
    const Json merged = MergeClientWrite(Parse(c.stored), Parse(c.incoming));
    EXPECT_EQ(merged.dump(), Parse(c.expected).dump()) << c.what;
  }
}

TEST(JsonDepthWithin, CountsOnlyBracketsOutsideStrings) {
  EXPECT_TRUE(JsonDepthWithin(R"({"a":"[[[[[[[[[[\"[[[["})", 2));
  EXPECT_TRUE(JsonDepthWithin(R"({"a":[[1]]})", 3));
  EXPECT_FALSE(JsonDepthWithin(R"({"a":[[[1]]]})", 3));
}

}  // namespace
}  // namespace accounts::rules
