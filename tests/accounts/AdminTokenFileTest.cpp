/*
 * Checks, on files written to a temporary folder, that an admin token is read from a file that its
 * owner alone can read and refused when the mode or the text is wrong.
 */
#include "server/accounts/AdminTokenFile.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/accounts/AccountTestServer.h"

namespace accounts::testing {
namespace {

TEST(AdminTokenFile, ReadsAPrivateFileAndRefusesOthers) {
  TempDir dir;
  const std::string path = (dir.Path() / "token").string();
  struct Case {
    const char* what;
    std::string content;
    mode_t mode;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"private, trailing newline", "0123456789abcdef-token\n", 0600, true},
      {"owner read only", "0123456789abcdef-token", 0400, true},
      {"group readable", "0123456789abcdef-token", 0640, false},
      {"world readable", "0123456789abcdef-token", 0604, false},
      {"too short", "short\n", 0600, false},
      {"inner white space", "0123456789 abcdef-token", 0600, false},
  };
  for (const Case& c : cases) {
    // The file is made anew for each case: after the 0400 case an ordinary user could not open it
    // for writing, and the next case would test old text.
    std::filesystem::remove(path);
    std::ofstream(path) << c.content;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string token, error;
    EXPECT_EQ(ReadAdminTokenFile(path, &token, &error), c.accepted) << c.what << ": " << error;
    if (c.accepted) {
      EXPECT_EQ(token, "0123456789abcdef-token") << c.what;
    } else {
      EXPECT_FALSE(error.empty()) << c.what;
      EXPECT_TRUE(token.empty()) << c.what;
    }
  }
  // A missing file must also be reported with an error text.
  std::string token, error;
  EXPECT_FALSE(ReadAdminTokenFile((dir.Path() / "missing").string(), &token, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace accounts::testing
