// A private PulseAudio server for the device tests that play through the
// program's own sink (tests/support/audio_env.sh): a null sink whose monitor
// can be recorded, started for each test and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "device/media_files.h"
#include "tests/support/scoped_environment.h"

namespace media_test {

// A figure of sox's "stat" on a recording (`figure` as sox prints it, e.g.
// "RMS     amplitude"), after the `effects` given; a negative value when sox
// cannot read it.
inline double SoxStat(const std::string& wav, const std::string& figure, const std::string& effects = {}) {
  std::string report;
  if (RunShell("sox '" + wav + "' -n " + effects + " stat 2>&1", &report) != 0) return -1;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(figure + ":", 0) == 0) return std::stod(line.substr(line.find(':') + 1));
  }
  return -1;
}

// sox's "RMS amplitude" of a recording, or a negative value when sox cannot
// read it.
inline double RmsAmplitude(const std::string& wav) { return SoxStat(wav, "RMS     amplitude"); }

inline std::string AudioEnv() { return "bash '" + ScriptsDir() + "/audio_env.sh'"; }

class ThroughASoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MEDIA_FILES();
    for (const char* tool : {"pulseaudio", "parec", "pactl", "sox"}) {
      if (RunShell(std::string("command -v ") + tool + " >/dev/null") != 0)
        GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
  void TearDown() override { StopServer(); }

  // A new server, in a folder of its own; the clients of this process find it.
  void StartServer() {
    std::string out;
    ASSERT_EQ(RunShell(AudioEnv() + " start", &out), 0) << "the private sound server did not start";
    serverDir_ = out.substr(0, out.find('\n'));
    ASSERT_FALSE(serverDir_.empty());
    env_.Set("PULSE_SERVER", "unix:" + serverDir_ + "/native");
    env_.Set("PULSE_CLIENTCONFIG", serverDir_ + "/client.conf");
    env_.Set("PULSE_SINK", "tandemia_test");
  }
  // Sends `signal` to the server (STOP freezes it, KILL ends it at once).
  void SignalServer(const char* signal) {
    ASSERT_FALSE(serverDir_.empty());
    ASSERT_EQ(RunShell(std::string("kill -") + signal + " \"$(cat '" + serverDir_ + "/server.pid')\""), 0);
  }
  void StopServer() {
    if (!serverDir_.empty()) RunShell(AudioEnv() + " stop '" + serverDir_ + "'");
    serverDir_.clear();
  }

  std::string serverDir_;
  ScopedEnvironment env_;
};

}  // namespace media_test
