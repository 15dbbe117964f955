// The reference text: its Windows-1252 bytes decoded one way, and the same
// letters in the main window and in the information window.
#include <QLabel>
#include <build_settings.h>
#include <gtest/gtest.h>

#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/reference_text.h"
#include "widgets/main_window_support.h"

namespace {

TEST(ReferenceTextTest, BytesAreDecodedAsWindows1252) {
  // clang-format off
  const struct {
    std::string bytes;
    const char16_t* shown;
  } cases[] = {
      {"Qorvelund   ", u"Qorvelund   "},
      {"Pe\xF1" "alara", u"Peñalara"},
      {"Caf\xE9 \x80 5", u"Café € 5"},
      {"\x8C" "uvre \x97 \x93x\x94", u"Œuvre — “x”"},
      {"\xC3\xB1", u"Ã±"},  // not read as UTF-8
      {"", u""},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(ReferenceLabelText(c.bytes), QString::fromUtf16(c.shown)) << c.bytes;
  }
}

TEST(ReferenceTextTest, BothWindowsShowTheSameText) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form1(fake.player, errors, launcher);
  InformationWindow form5(launcher, &form1);
  EXPECT_EQ(form5.ReferenceLabel()->text(), form1.ReferenceLabel()->text());
  EXPECT_EQ(form1.ReferenceLabel()->text(), ReferenceLabelText());
  EXPECT_EQ(form5.ReferenceLabel()->text(), ReferenceLabelText());
  EXPECT_EQ(ReferenceLabelText(), ReferenceLabelText(tandemia::build::ReferenceText));
}

}  // namespace
