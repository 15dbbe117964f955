/*
 * Adjusts two process-wide settings: the response to SIGPIPE and the limit of open descriptors.
 */
#include "shell/startup/process_start.h"

#include <sys/resource.h>

#include <csignal>

namespace {

void OnBrokenPipe(int) {}

}  // namespace

void SurviveBrokenPipes() {
  struct sigaction action {};
  action.sa_handler = OnBrokenPipe;
  sigemptyset(&action.sa_mask);
  // System calls the signal interrupts are resumed where possible, instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
}

void RaiseTheDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}
