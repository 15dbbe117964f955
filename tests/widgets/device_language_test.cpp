// The media device's texts reach the user in Spanish whatever the locale the
// program is started in: the C locale of a bare session, a locale of another
// language, a LANGUAGE that asks for another.
#include <QTemporaryDir>
#include <clocale>
#include <fstream>
#include <gtest/gtest.h>

#include "playback/gst/gst_media_device.h"
#include "shell/startup/device_language.h"
#include "support/scoped_environment.h"

namespace {

class DeviceLanguageTest : public ::testing::Test {
 protected:
  DeviceLanguageTest() : before_(std::setlocale(LC_MESSAGES, nullptr)) {}
  ~DeviceLanguageTest() override { std::setlocale(LC_MESSAGES, before_.c_str()); }

  std::string OpenFailure(GstMediaDevice& device, const std::string& path) {
    device.Close();
    device.SetFileName(path);
    try {
      device.Open();
    } catch (const MediaError& e) {
      return e.what();
    }
    return "(opened)";
  }

  std::string before_;
};

TEST_F(DeviceLanguageTest, TheDevicesTextsAreSpanishWhateverTheLocale) {
  QTemporaryDir dir;
  const std::string text = dir.filePath("texto.mp3").toStdString();
  std::ofstream(text) << "esto no es sonido, sino un texto cualquiera\n";
  const std::string missing = dir.filePath("perdido.mp3").toStdString();
  GstMediaDevice device(GstMediaDevice::Sink::FakeNoSync);

  const struct {
    const char* messages;  // the locale of messages the program is started in
    const char* language;  // LANGUAGE, or nullptr for none
  } cases[] = {{"C", nullptr}, {"POSIX", "en"}, {"C.UTF-8", nullptr}, {"C.UTF-8", "fr:en"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.messages) + " LANGUAGE=" + (c.language ? c.language : "(none)"));
    ScopedEnvironment env;
    env.Set("LANGUAGE", c.language ? c.language : "");
    if (!c.language) unsetenv("LANGUAGE");
    ASSERT_NE(std::setlocale(LC_MESSAGES, c.messages), nullptr);

    AskForSpanishMessages();
    const std::string now = LetMessagesBeTranslated();
    EXPECT_NE(now, "C");
    EXPECT_NE(now, "POSIX");
    // GStreamer's own words, in its Spanish catalogues.
    EXPECT_EQ(OpenFailure(device, missing).rfind("Recurso no encontrado", 0), 0u);
    EXPECT_EQ(OpenFailure(device, text).rfind("No se pudo determinar el tipo de flujo", 0), 0u);
  }
}

}  // namespace
