// The weather screen's options for the screen driver: a clock time and the form, and what it
// refuses.
#include <gtest/gtest.h>

#include "datakit/lib/screen_frontend.h"

TEST(WeatherScreenOptions, TakeATimeAndAFormAndRefuseTheRest) {
  struct Case {
    const char* name;
    const char* value;
    bool ok;
  } cases[] = {
      {"time", "14:37", true},  {"time", "0:00", true},     {"time", "23:59", true}, {"time", "24:00", false},
      {"time", "12:60", false}, {"time", "12", false},      {"time", "1:2x", false}, {"time", "-1:30", false},
      {"form", "weather", true}, {"form", "time", true},    {"form", "rain", false}, {"hour", "12", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(datakit::WeatherScreenOption(c.name, c.value, &why), c.ok) << c.name << " " << c.value;
    EXPECT_EQ(why.empty(), c.ok) << c.name << " " << c.value;
  }
}
