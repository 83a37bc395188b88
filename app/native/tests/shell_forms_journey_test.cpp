// Form controls as the desktop window has them, on the shipped front end
// (demo store): a date box is the web view's own, not the page's, so only
// this web view shows how it reads.
#include "desktop_journey.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

// The date box reads its day, month and year in the order of the web
// process's language (not the page's lang): the house's, day first.
TEST(ShellFormsJourney, TheWebViewSpeaksTheHouseLanguageSoDateBoxesReadDayFirst) {
  test::DesktopJourney page;
  ASSERT_EQ(page.start(), "");
  ASSERT_TRUE(page.until("document.getElementById('main')")) << page.text();
  EXPECT_EQ(page.run("return navigator.languages;"), Json::array({"en-GB"}));
}

}  // namespace
}  // namespace plim
