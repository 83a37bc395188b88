// Which addresses a per-URL setting applies to, judged against git itself.
#include "commands/git/git_url_match.hpp"
#include "git_repo.hpp"

#include <gtest/gtest.h>

namespace {

using plim::test::sh;
using plim::test::sh_word;

// git's own answer: whether `git config --get-urlmatch` finds the header
// set for `pattern` when it asks for `url`.
bool git_applies(const plim::test::TempDir& dir, const std::string& pattern, const std::string& url) {
  // Removing the file first leaves a single pattern in it, so a match can only come from this case
  // and not from the one before.
  sh(dir.path(), "rm -f urls.cfg && git config -f urls.cfg " + sh_word("http." + pattern + ".extraHeader") + " X");
  // The matched value is thrown away and only git's exit status counts: --get-urlmatch exits
  // non-zero when nothing applies, which becomes "no". The newline in the comparison comes from
  // echo.
  return sh(dir.path(), "git config -f urls.cfg --get-urlmatch http.extraHeader " + sh_word(url) +
                            " > /dev/null && echo yes || echo no") == "yes\n";
}

TEST(UrlSettingMatch, AppliesWhereGitAppliesIt) {
  plim::test::TempDir dir("plim-urlmatch-");
  const std::string site = "https://github.com/acme/site.git";
  struct Case {
    std::string pattern;
    std::string url;
  };
  // No row states an expected answer, because git supplies it. The rows probe one part of an
  // address at a time: host case, port, wildcards, path, user name. For instance "/acm" is a plain
  // text prefix of "/acme/site.git" but ends inside a path segment, where git does not match.
  const Case cases[] = {
      {"https://github.com/", site},
      {"https://github.com", site},
      {"https://GitHub.COM/", site},
      {"HTTPS://github.com/", site},
      {"https://github.com:443/", site},
      {"https://github.com:0443/", site},
      {"https://github.com:8443/", site},
      {"https://github.com:/", site},
      {"http://github.com/", site},
      {"https://artifacts.example.com/", site},
      {"https://gitlab.com/", site},
      {"https://*.com/", site},
      {"https://*/", site},
      {"https://*.github.com/", site},
      {"https://gith*.com/", site},
      {"https://*.*/", site},
      {"https://github.com/acme", site},
      {"https://github.com/acme/", site},
      {"https://github.com/acm", site},
      {"https://github.com/acme/site.git", site},
      {"https://github.com/acme/site", site},
      {"https://github.com/acme/site.git/", site},
      {"https://github.com/ACME/", site},
      {"https://github.com/%61cme/", site},
      {"https://github.com/other/../acme/", site},
      {"https://github.com/./acme/", site},
      {"https://github.com/acme/other/", site},
      {"https://octo@github.com/", site},
      {"https://octo:pw@github.com/", "https://octo@github.com/acme/site.git"},
      {"https://github.com/", "https://octo@github.com/acme/site.git"},
      {"https://github.com/", "https://github.com:443/acme/site.git"},
      {"https://github.com/", "https://GITHUB.com/acme/site.git"},
      {"https://github.com/acme/", "https://github.com/acme/sub/../site.git"},
      {"https://[::1]:8080/", "https://[::1]:8080/acme/site.git"},
      {"https://[::1]/", "https://[::1]:8080/acme/site.git"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " for " + c.url);
    const auto ours = plim::url_setting_applies(c.pattern, c.url);
    // Has to stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(*ours, git_applies(dir, c.pattern, c.url));
  }
}

TEST(UrlSettingMatch, AnAddressItCannotReadIsNoneNotAMatch) {
  // In turn: no scheme, no host, a broken percent escape, a port above 65535, a port with a letter
  // in it, and a ".." that climbs above the root.
  for (const char* pattern : {"github.com", "https://", "https://github.com/%zz/", "https://github.com:99999/",
                              "https://github.com:4x3/", "https://github.com/../"}) {
    SCOPED_TRACE(pattern);
    // An empty optional is a different answer from false, which would mean the address was read
    // and does not apply.
    EXPECT_FALSE(plim::url_setting_applies(pattern, "https://github.com/acme/site.git").has_value());
  }
}

}  // namespace
