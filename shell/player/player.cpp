/*
 * Holds the run's media engine and draws its random numbers; n = 0 gives 0.
 */
#include "shell/player/player.h"

#include <utility>

Player::Player(std::unique_ptr<MediaEngine> engine) : engine_(std::move(engine)) {}

std::uint32_t Player::Random(std::uint32_t n) {
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(Generator);
}
