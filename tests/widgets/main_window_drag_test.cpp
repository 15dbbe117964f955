// Dragging the borderless window by its banner: only a left-button drag moves
// it, a second button ends the drag, and no bounds apply.
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "shell/windows/main_window.h"
#include "widgets/main_window_support.h"

namespace {

enum class Kind { Press, Move, Release };
struct Step {
  Kind kind;
  Qt::MouseButton button;  // pressed or released; ignored for moves
  QPoint at;               // in the banner's coordinates
};

struct DragCase {
  const char* name;
  std::vector<Step> steps;
  QPoint moved;  // how far the window ends up from where it started
};

void Send(QWidget* banner, const Step& s, Qt::MouseButtons& held) {
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  if (s.kind == Kind::Press) {
    type = QEvent::MouseButtonPress;
    button = s.button;
    held |= s.button;
  } else if (s.kind == Kind::Release) {
    type = QEvent::MouseButtonRelease;
    button = s.button;
    held &= ~Qt::MouseButtons(s.button);
  }
  QMouseEvent event(type, QPointF(s.at), banner->mapToGlobal(QPointF(s.at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(banner, &event);
}

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class DragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragTest, MovesTheWindowOnlyDuringALeftDrag) {
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  form.TickTimer()->stop();
  form.StripTimer()->stop();
  form.move(200, 150);
  const QPoint start = form.pos();
  Qt::MouseButtons held;
  for (const Step& s : GetParam().steps) Send(form.Banner(), s, held);
  EXPECT_EQ(form.pos() - start, GetParam().moved);
}

const auto L = Qt::LeftButton;
const auto R = Qt::RightButton;
const auto M = Qt::MiddleButton;
constexpr Kind P = Kind::Press, V = Kind::Move, U = Kind::Release;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DragTest,
    ::testing::Values(
        DragCase{"LeftDragFollowsThePointer",
                 {{P, L, {10, 10}}, {V, L, {30, 25}}, {U, L, {30, 25}}},
                 {20, 15}},
        DragCase{"EachMoveAddsItsOffsetFromTheOrigin",
                 {{P, L, {50, 40}}, {V, L, {45, 42}}, {V, L, {45, 42}}, {U, L, {45, 42}}},
                 {-10, 4}},
        DragCase{"MovesAfterTheReleaseDoNothing",
                 {{P, L, {10, 10}}, {U, L, {10, 10}}, {V, L, {60, 60}}},
                 {0, 0}},
        DragCase{"ClickWithoutMovingStaysPut", {{P, L, {10, 10}}, {U, L, {10, 10}}}, {0, 0}},
        DragCase{"RightButtonDoesNotDrag", {{P, R, {10, 10}}, {V, R, {80, 40}}, {U, R, {80, 40}}},
                 {0, 0}},
        DragCase{"MiddleButtonDoesNotDrag", {{P, M, {10, 10}}, {V, M, {80, 40}}, {U, M, {80, 40}}},
                 {0, 0}},
        DragCase{"SecondButtonEndsTheDragForGood",
                 {{P, L, {10, 10}},
                  {V, L, {20, 10}},  // moves 10 to the right
                  {P, R, {20, 10}},
                  {V, L, {40, 30}},  // right is now the drag button: no move
                  {U, R, {40, 30}},
                  {V, L, {70, 50}},  // left still held, but the drag is over
                  {U, L, {70, 50}}},
                 {10, 0}},
        DragCase{"NoBoundsOffTheScreen", {{P, L, {400, 60}}, {V, L, {-500, -400}}}, {-900, -460}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
