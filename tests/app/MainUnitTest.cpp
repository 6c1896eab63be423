#include <gtest/gtest.h>

#include <QLabel>

#include "ProgramVersion.h"
#include "app/MainUnit.h"

namespace {

TEST(TMainForm, HasTheProgramCaptionAndShowsTheVersion) {
  TMainForm form;
  EXPECT_EQ(form.objectName().toStdString(), "MainForm");
  EXPECT_EQ(form.windowTitle().toStdString(), "Gatel Vorlen Reader");
  const auto* version = form.findChild<QLabel*>(QStringLiteral("VerLabel"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), std::string("Verze SW: ") + platform::kProgramVersion);
}

}  // namespace
