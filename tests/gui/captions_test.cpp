// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of every window fits the place it was designed for, at the
// font DPI this run was started with: CTest runs it at 96, 120 and 144.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "about/about.h"
#include "app/mainunit.h"
#include "output/outform.h"
#include "prefs/prefsunit.h"
#include "support/captions.h"
#include "support/programfolder.h"

namespace kiln::test {
namespace {

// Qt's own scaling off, so a larger font DPI reaches the text alone; set
// before the application starts.
const bool kScalingOff = qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

TEST(Captions, EveryWindowFitsItsCaptionsAtThisFontDpi) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  // The run's DPI must have reached Qt, or the larger runs would test 96 again.
  if (qEnvironmentVariableIsSet("QT_FONT_DPI")) {
    ASSERT_EQ(screen->logicalDotsPerInchY(), qEnvironmentVariableIntValue("QT_FONT_DPI"));
    ASSERT_TRUE(kScalingOff);
    ASSERT_EQ(screen->devicePixelRatio(), 1.0) << "Qt's own scaling is on";
  }
  SCOPED_TRACE(testing::Message() << "font DPI " << screen->logicalDotsPerInchY());

  TempProgramFolder folder;
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> windows = {
      {"main window", [] { return std::make_unique<Tmain>(); }},
      {"preferences", [] { return std::make_unique<Tprefs>(); }},
      {"output window", [] { return std::make_unique<Toutputform>(); }},
      {"about dialog", [] { return std::make_unique<Taboutbox>(); }},
  };
  for (const auto& [name, make] : windows) {
    SCOPED_TRACE(name);
    const std::unique_ptr<QWidget> window = make();
    EXPECT_EQ(ClippedCaptions(*window), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kiln::test
