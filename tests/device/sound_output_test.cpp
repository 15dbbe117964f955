// GstMediaDevice with the program's own sink: through a private PulseAudio
// null sink whose monitor is recorded, and with no sound server at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/media_files.h"
#include "device/sound_server.h"
#include "playback/gst/gst_media_device.h"
#include "playback/gst/sound_output.h"

namespace {

using media_test::AudioEnv;
using media_test::MediaFiles;
using media_test::RmsAmplitude;
using media_test::RunShell;
using media_test::ScriptsDir;
using media_test::ThroughASoundServer;
using media_test::WaitUntilNotPlaying;
using namespace std::chrono_literals;

// The sound comes out: a tone and a MIDI note, each recorded from the sink's
// monitor while it plays, are not silent, and no warning is given.
TEST_F(ThroughASoundServer, PlayedFilesReachTheSoundServer) {
  int warnings = 0;
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  device.SetWarningHandler([&](const std::string&) { ++warnings; });

  for (const char* name : {"tone.wav", "tone.mid"}) {
    SCOPED_TRACE(name);
    const std::string recording = MediaFiles::Get().Path(std::string("recorded-") + name + ".wav");
    ASSERT_EQ(RunShell(AudioEnv() + " record '" + recording + "' '" + serverDir_ + "'"), 0);
    device.Close();
    device.SetFileName(MediaFiles::Get().Path(name));
    device.Open();
    device.Rewind();
    EXPECT_FALSE(device.PlaysIntoNothing());
    device.Play();
    const bool ended = WaitUntilNotPlaying(device, 8s);
    std::this_thread::sleep_for(300ms);  // what is still on its way to the sink
    RunShell(AudioEnv() + " stop-recording '" + serverDir_ + "'");
    EXPECT_TRUE(ended) << "the end of the file was never seen";
    const double rms = RmsAmplitude(recording);
    // Silence records as 0; the synthesised piano note is quiet (about 0.005).
    EXPECT_GT(rms, 0.001) << "the recording of the sink's monitor is silent";
  }
  EXPECT_EQ(warnings, 0);
}

// An error while playing (here the sound server goes away) ends the play: a
// device that went on reporting Playing would hold the programme forever.
TEST_F(ThroughASoundServer, AnErrorWhilePlayingEndsThePlay) {
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  std::atomic<int> ends{0};
  device.SetEndHandler([&ends] { ++ends; });
  device.SetFileName(MediaFiles::Get().Path("long.mp3"));
  device.Open();
  device.Play();
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(device.Mode(), MediaMode::Playing);

  RunShell(AudioEnv() + " stop '" + serverDir_ + "'");
  serverDir_.clear();
  EXPECT_TRUE(WaitUntilNotPlaying(device, 2s)) << "still playing a 4 s file with no server to play it";
  EXPECT_EQ(ends.load(), 1) << "the end of the play is said once, as the end of the file would be";
  EXPECT_TRUE(device.LastFailureWasOutput()) << "the output failed, not the file";
  EXPECT_NO_THROW(device.Stop());
  EXPECT_NE(device.Mode(), MediaMode::Playing);
  device.Close();
  EXPECT_TRUE(device.LastFailureWasOutput()) << "still known once the file is closed";
  device.SetFileName(MediaFiles::Get().Path("tone.wav"));
  EXPECT_NO_THROW(device.Open()) << "the device is usable for the next file";
  EXPECT_FALSE(device.LastFailureWasOutput());
}

// The server dies while a file opens: another client of this process (a
// second device) holds the connection, so the new file's sink is set up on
// it, and the server is frozen until the open is under way, then killed.
// The open fails as the output's failure, without blaming the file; with
// the server back, the next file opens.
TEST_F(ThroughASoundServer, AServerLostWhileAFileOpensIsTheOutputsFailure) {
  for (const char* name : {"tone.wav", "tone.mp3", "tone.mid"}) {
    SCOPED_TRACE(name);
    GstMediaDevice holder(GstMediaDevice::Sink::Auto);
    holder.SetFileName(MediaFiles::Get().Path("tone.wav"));
    ASSERT_NO_THROW(holder.Open());
    ASSERT_NO_FATAL_FAILURE(SignalServer("STOP"));
    std::thread killer([this] {
      std::this_thread::sleep_for(1s);
      SignalServer("KILL");
    });
    GstMediaDevice device(GstMediaDevice::Sink::Auto);
    device.SetFileName(MediaFiles::Get().Path(name));
    std::string text;
    bool output = false;
    bool opened = false;
    try {
      device.Open();
      opened = true;
    } catch (const SoundOutputError& e) {
      output = true;
      text = e.what();
    } catch (const MediaError& e) {
      text = e.what();
    }
    killer.join();
    if (opened && std::string(name) == "tone.mid") {
      // A MIDI file is ready once its song is read, while its synthesiser
      // goes on setting up: the lost output is not met by the open, and the
      // file plays into whatever the sink found. It must not hang.
      device.Play();
      EXPECT_TRUE(WaitUntilNotPlaying(device, 5s)) << "plays on for ever with no server";
      device.Close();
      StopServer();
      ASSERT_NO_FATAL_FAILURE(StartServer());
      holder.Close();
      continue;
    }
    EXPECT_TRUE(output) << "not told as the output's failure: " << text;
    EXPECT_EQ(text.rfind(GstMediaDevice::SoundOutputLostText, 0), 0u) << text;
    EXPECT_EQ(text.find(name), std::string::npos) << "blames the file: " << text;
    EXPECT_TRUE(device.LastFailureWasOutput());
    EXPECT_EQ(device.Mode(), MediaMode::NotReady);

    StopServer();
    ASSERT_NO_FATAL_FAILURE(StartServer());
    holder.Close();
    EXPECT_NO_THROW(device.Open()) << "the file opens once the server is back";
    EXPECT_FALSE(device.LastFailureWasOutput());
  }
}

// With the server there, a file that is not a sound file is the file's
// failure, named, however the output is asked.
TEST_F(ThroughASoundServer, ABadFileIsTheFilesFailure) {
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  for (const char* name : {"text.mp3", "empty.mp3"}) {
    SCOPED_TRACE(name);
    device.SetFileName(MediaFiles::Get().Path(name));
    try {
      device.Open();
      ADD_FAILURE() << "opened";
    } catch (const SoundOutputError& e) {
      ADD_FAILURE() << "blamed on the output: " << e.what();
    } catch (const MediaError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_FALSE(device.LastFailureWasOutput());
  }
}

// The server goes away and comes back, twice: each outage is told once, at
// the first file that would play into nothing, and never while the sound
// comes out.
TEST_F(ThroughASoundServer, EachOutageOfTheServerIsToldOnce) {
  std::vector<std::string> warnings;
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  device.SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });
  const auto play = [&device](const char* name) {
    device.Close();
    device.SetFileName(MediaFiles::Get().Path(name));
    device.Open();
    device.Play();
    std::this_thread::sleep_for(200ms);
    device.Stop();
  };

  play("tone.wav");
  EXPECT_TRUE(warnings.empty()) << "warned while the server was there";
  for (int outage = 1; outage <= 2; ++outage) {
    SCOPED_TRACE("outage " + std::to_string(outage));
    StopServer();
    play("tone.wav");
    play("tone.mp3");
    EXPECT_EQ(warnings.size(), static_cast<std::size_t>(outage)) << "not told once for this outage";
    ASSERT_NO_FATAL_FAILURE(StartServer());
    play("tone.wav");
    play("tone.mp3");
    EXPECT_EQ(warnings.size(), static_cast<std::size_t>(outage)) << "told while the server was back";
  }
  for (const std::string& text : warnings) EXPECT_EQ(text, GstMediaDevice::NoSoundServerText);
  device.Close();
}

// With no sound server the files play into nothing; the owner is told once.
TEST(WithoutASoundServer, TheWarningIsGivenOnceAndPlaybackGoesOn) {
  REQUIRE_MEDIA_FILES();
  ScopedEnvironment env;
  env.Set("PULSE_SERVER", "unix:" + MediaFiles::Get().Folder() + "/no-server-here");
  std::vector<std::string> warnings;
  GstMediaDevice device(GstMediaDevice::Sink::Auto);
  device.SetWarningHandler([&](const std::string& text) { warnings.push_back(text); });

  for (const char* name : {"tone.wav", "tone.mp3"}) {
    SCOPED_TRACE(name);
    device.Close();
    device.SetFileName(MediaFiles::Get().Path(name));
    device.Open();
    device.Play();
    EXPECT_EQ(device.Mode(), MediaMode::Playing) << "playback goes on without sound";
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], GstMediaDevice::NoSoundServerText);
  device.Close();
}

// pulsesink's untranslated English before the server's words goes; any
// other text, translated or not, stays whole.
TEST(SoundOutputWords, KeepTheServersWordsWithoutPulseAudiosEnglish) {
  const struct {
    const char* message;
    const char* words;
  } cases[] = {
      {"Disconnected: Conexión finalizada", "Conexión finalizada"},
      {"Failed to connect stream: Connection terminated", "Connection terminated"},
      {"Failed to connect: Conexión rechazada", "Conexión rechazada"},
      {"pa_stream_writable_size() failed: Connection terminated", "Connection terminated"},
      {"Disconnected: (null)", "Disconnected: (null)"},
      {"Disconnected: ", "Disconnected: "},
      {"No se pudo abrir el dispositivo de audio para reproducción.",
       "No se pudo abrir el dispositivo de audio para reproducción."},
      {"Error de recurso: Failed to connect", "Error de recurso: Failed to connect"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sound_output::Words(c.message), c.words) << c.message;
}

}  // namespace
