// The settings window and its spin edits: texts and places, what a field
// reads, stepping at the bounds, clamping when the focus moves on, and the
// refused keys.
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "shell/windows/chain_page.h"
#include "shell/windows/opening_hours_page.h"
#include "shell/windows/settings_window.h"
#include "shell/windows/spin_edit.h"

namespace {

// All sizes and places are read before show(), so they have to be set while the window is being
// made and can't wait for a layout that runs on showing. The window is made here without
// LevelSettings, which it has to allow.
TEST(SettingsWindowTest, TextsAndPlaces) {
  ScheduleSettings settings;
  SettingsWindow form(settings, nullptr);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Configuración");
  EXPECT_EQ(form.size(), QSize(329, 199));
  // Equal minimum and maximum sizes mean the user can't resize the window, so the fixed places
  // below stay valid.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  // A dialog with a caption and a close box only.
  EXPECT_EQ(form.windowType(), Qt::Dialog);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  // "Principal" and, beside it, "Volumen", "Horario" and "Cadena"; every control within the window.
  EXPECT_EQ(form.Tabs()->geometry(), QRect(0, 0, 329, 161));
  // ASSERT, because the checks that follow ask for the tabs by index up to 3.
  ASSERT_EQ(form.Tabs()->count(), 4);
  EXPECT_EQ(form.Tabs()->tabText(0), "Principal");
  EXPECT_EQ(form.Tabs()->widget(0), form.MainPage());
  EXPECT_EQ(form.Tabs()->tabText(1), "Volumen");
  EXPECT_EQ(form.Tabs()->widget(1), form.VolumePage());
  EXPECT_EQ(form.Tabs()->tabText(2), "Horario");
  // The page accessors return their own page types; the cast brings both sides to QWidget* for the
  // comparison. It needs the complete page classes, hence the includes of the two page headers.
  EXPECT_EQ(form.Tabs()->widget(2), static_cast<QWidget*>(form.HoursPage()));
  EXPECT_EQ(form.Tabs()->tabText(3), "Cadena");
  EXPECT_EQ(form.Tabs()->widget(3), static_cast<QWidget*>(form.ChainTab()));
  EXPECT_EQ(form.Tabs()->currentWidget(), form.MainPage());
  // findChildren goes down through all levels, but a geometry is relative to the direct parent.
  // Only direct children of the window can therefore be compared with its rectangle; a control
  // inside a page has the page's coordinates.
  for (QWidget* control : form.findChildren<QWidget*>()) {
    if (!control->isWindow() && control->parentWidget() == &form) {
      EXPECT_TRUE(form.rect().contains(control->geometry())) << control->objectName().toStdString();
    }
  }

  struct LabelCase {
    QLabel* label;
    const char* text;
    QRect place;
  };
  // The places leave room for the number fields inside the sentences: the first label ends at 8 +
  // 188 = 196, its field covers 200 to 249, and "temas." starts at 256. A longer text or a wider
  // field has to move its neighbours too.
  const LabelCase labels[] = {
      {form.EveryLabel(), "Hacer un corte publicitario cada ", {8, 16, 188, 13}},
      {form.TracksLabel(), "temas.", {256, 16, 38, 13}},
      {form.PlayedLabel(), "Serán reproducidas", {8, 48, 111, 13}},
      {form.AnnouncementsLabel(), "locuciones.", {184, 48, 66, 13}},
  };
  for (const LabelCase& c : labels) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.label->parentWidget(), form.MainPage());
    EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(c.label->geometry(), c.place);
    EXPECT_TRUE(c.label->font().bold());
    // A size in pixels, not points, keeps the text within these fixed rectangles whatever the
    // resolution of the screen.
    EXPECT_EQ(c.label->font().pixelSize(), 11);
  }
  EXPECT_EQ(form.TracksField()->geometry(), QRect(200, 16, 49, 22));
  EXPECT_EQ(form.AnnouncementsField()->geometry(), QRect(128, 48, 49, 22));
  EXPECT_EQ(form.TracksField()->Value(), 1);
  EXPECT_EQ(form.AnnouncementsField()->Value(), 1);

  EXPECT_EQ(form.HelpText()->geometry(), QRect(0, 80, 321, 49));
  EXPECT_TRUE(form.HelpText()->isReadOnly());
  EXPECT_EQ(form.HelpText()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.HelpText()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // The line breaks, and the space before each, belong to the text itself; wrapping at the
  // widget's width adds none to what toPlainText returns.
  EXPECT_EQ(form.HelpText()->toPlainText(),
            QString::fromUtf8("Seleccione en este panel la frecuencia con la que se \n"
                              "reproducirán las locuciones. Elija en primer lugar cada cuantos \n"
                              "temas sonará una locución, seguidamente seleccione cuantas \n"
                              "locuciones sonarán en ese corte publicitario."));

  EXPECT_EQ(form.CloseButton()->geometry(), QRect(224, 168, 105, 25));
  EXPECT_EQ(form.CloseButton()->text(), "Cerrar");
  form.show();
  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
}

// The levelling's controls lie on the page "Volumen" and are bound to the
// levelling settings: each change writes them, ShowSettings reads them.
TEST(SettingsWindowTest, TheLevellingControlsAreTheLevellingSettings) {
  ScheduleSettings settings;
  // The window keeps writing to these objects through its controls, so both are declared before it
  // and outlive it.
  LevelSettings levels;
  SettingsWindow form(settings, nullptr, &levels);
  EXPECT_EQ(form.LevelBox()->text(), "Igualar el volumen de temas y locuciones");
  for (QWidget* control : {static_cast<QWidget*>(form.LevelBox()), static_cast<QWidget*>(form.LiftLabel()),
                           static_cast<QWidget*>(form.LiftField())}) {
    EXPECT_EQ(control->parentWidget(), form.VolumePage()) << control->objectName().toStdString();
    // The size is that of the page in front, "Principal", whose area "Volumen" takes when its tab
    // is chosen. The rectangle starts at 0,0 because the controls' places are relative to their
    // page.
    EXPECT_TRUE(QRect(QPoint(), form.Tabs()->currentWidget()->size()).contains(control->geometry()))
        << control->objectName().toStdString();
  }
  EXPECT_EQ(form.LevelBox()->geometry(), QRect(8, 16, 313, 17));
  EXPECT_EQ(form.LiftField()->geometry(), QRect(224, 48, 65, 22));
  // The buddy link lets a shortcut in the label move the keyboard to the field.
  EXPECT_EQ(form.LiftLabel()->buddy(), form.LiftField());
  // On by default, a lift of 3 dB, from 0 to 12.
  EXPECT_TRUE(form.LevelBox()->isChecked());
  EXPECT_EQ(form.LiftField()->value(), 3);
  EXPECT_EQ(form.LiftField()->minimum(), 0);
  EXPECT_EQ(form.LiftField()->maximum(), 12);

  // Switching the levelling off also puts the lift out of reach, as it has no use then.
  form.LevelBox()->click();
  EXPECT_FALSE(levels.On);
  EXPECT_FALSE(form.LiftField()->isEnabled());
  form.LevelBox()->click();
  // The spin box bounds the 20 to its maximum before the change is written, so the settings
  // receive 12.
  form.LiftField()->setValue(20);
  EXPECT_TRUE(levels.On);
  EXPECT_EQ(levels.LiftDb, 12);

  levels = LevelSettings{false, 5};  // what a load writes
  // Assigning to the struct doesn't reach the controls by itself; they follow when ShowSettings is
  // called. The lift of 5 has to appear although its field is disabled.
  form.ShowSettings();
  EXPECT_FALSE(form.LevelBox()->isChecked());
  EXPECT_EQ(form.LiftField()->value(), 5);
  EXPECT_FALSE(form.LiftField()->isEnabled());
}

// Value() reads without bounding: 0, 5000 and -3 come back as they are. The fallback to 1 is for
// text that is no whole number or doesn't fit 32 bits, so 2147483648 gives 1 and doesn't wrap to a
// negative number.
TEST(SpinEditTest, ValueIsTheWholeNumberInTheTextElseOne) {
  struct Case {
    const char* text;
    // The lowest value is written with LL in the table because its digits, 2147483648, are one
    // more than an int holds before the minus is applied.
    std::int32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"42", 42},   {"1", 1},     {"0", 0},       {"5000", 5000}, {"-3", -3},
      {"+7", 7},    {"", 1},      {"-", 1},       {"+", 1},       {"abc", 1},
      {"1.5", 1},   {"1,5", 1},   {"12a", 1},     {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL}, {"2147483648", 1}, {"99999999999999999999", 1},
  };
  // clang-format on
  SpinEdit edit;
  for (const Case& c : cases) {
    edit.setText(QString::fromLatin1(c.text));
    EXPECT_EQ(edit.Value(), c.value) << '"' << c.text << '"';
  }
}

// SetValue bounds what it is given, unlike setText: 0 and -5 become 1, and 1000 becomes 999.
TEST(SpinEditTest, SetValueKeepsTheBounds) {
  struct Case {
    std::int32_t set;
    const char* text;
  };
  const Case cases[] = {{500, "500"}, {1, "1"}, {999, "999"}, {0, "1"}, {-5, "1"}, {1000, "999"}};
  SpinEdit edit;
  for (const Case& c : cases) {
    edit.SetValue(c.set);
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.set;
  }
}

// The arrow buttons and the Up and Down keys step by one within 1..999; a
// typed value outside the bounds is brought inside before the step.
TEST(SpinEditTest, StepsStopAtBothEnds) {
  enum class Input { UpArrow, DownArrow, UpKey, DownKey };
  // The expected ends follow from stepping from the number read and bounding the result: 5000 down
  // is 4999, shown as 999, not 998; 0 up is 1, not 2. Text that is no number counts as 1, so "abc"
  // goes up to 2 and an empty field stays at 1 on the way down.
  struct Case {
    const char* start;
    Input input;
    int times;
    const char* end;
  };
  // clang-format off
  const Case cases[] = {
      {"1", Input::DownArrow, 1, "1"},     {"1", Input::UpArrow, 3, "4"},
      {"997", Input::UpArrow, 5, "999"},   {"999", Input::UpKey, 1, "999"},
      {"3", Input::DownKey, 5, "1"},       {"500", Input::DownKey, 1, "499"},
      {"5000", Input::UpArrow, 1, "999"},  {"5000", Input::DownArrow, 1, "999"},
      {"0", Input::DownKey, 1, "1"},       {"0", Input::UpKey, 1, "1"},
      {"abc", Input::UpArrow, 1, "2"},     {"", Input::DownArrow, 1, "1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SpinEdit edit;
    // The size the fields have in the settings window; an edit without a parent is given none.
    edit.resize(49, 22);
    edit.setText(QString::fromLatin1(c.start));
    for (int i = 0; i < c.times; ++i) {
      switch (c.input) {
        case Input::UpArrow: QTest::mouseClick(edit.UpButton, Qt::LeftButton); break;
        case Input::DownArrow: QTest::mouseClick(edit.DownButton, Qt::LeftButton); break;
        case Input::UpKey: QTest::keyClick(&edit, Qt::Key_Up); break;
        case Input::DownKey: QTest::keyClick(&edit, Qt::Key_Down); break;
      }
    }
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.end))
        << '"' << c.start << "\" input " << static_cast<int>(c.input) << " x" << c.times;
  }
}

TEST(SpinEditTest, TheArrowsRunTheWholeRange) {
  SpinEdit edit;
  edit.resize(49, 22);
  // From 1 to 999 takes 998 steps, so a thousand run past each end and show that the value stays
  // there. The way up calls StepBy directly, the way down goes through the button.
  for (int i = 0; i < 1000; ++i) edit.StepBy(1);
  EXPECT_EQ(edit.Value(), 999);
  for (int i = 0; i < 1000; ++i) QTest::mouseClick(edit.DownButton, Qt::LeftButton);
  EXPECT_EQ(edit.Value(), 1);
}

TEST(SpinEditTest, RefusedKeysBeepAndTypeNothing) {
  // Comma and period are let through although a text such as "1,5" then reads as 1: the key filter
  // looks at single characters, Value() at the whole text. For Return and Enter, which carry no
  // text, only the beep tells refusal from acceptance.
  struct Case {
    Qt::Key key;
    const char16_t* text;  // empty: a key without text
    bool refused;
  };
  // clang-format off
  const Case cases[] = {
      {Qt::Key_5, u"5", false},        {Qt::Key_0, u"0", false},       {Qt::Key_9, u"9", false},
      {Qt::Key_Plus, u"+", false},     {Qt::Key_Minus, u"-", false},   {Qt::Key_Comma, u",", false},
      {Qt::Key_Period, u".", false},   {Qt::Key_A, u"a", true},        {Qt::Key_Space, u" ", true},
      {Qt::Key_Dollar, u"$", true},    {Qt::Key_Return, u"", true},    {Qt::Key_Enter, u"", true},
      // Digits of other scripts, which would read as 1.
      {Qt::Key_unknown, u"\u0663", true},  // ARABIC-INDIC DIGIT THREE
      {Qt::Key_unknown, u"\u06F5", true},  // EXTENDED ARABIC-INDIC DIGIT FIVE
      {Qt::Key_unknown, u"\u0967", true},  // DEVANAGARI DIGIT ONE
      {Qt::Key_unknown, u"\uFF15", true},  // FULLWIDTH DIGIT FIVE
      {Qt::Key_unknown, u"\u00B2", true},  // SUPERSCRIPT TWO
      {Qt::Key_unknown, u"\uFF0B", true},  // FULLWIDTH PLUS SIGN
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(c.key);
    SCOPED_TRACE(text.toStdString());
    SpinEdit edit;
    int beeps = 0;
    // Counting the calls tells a single beep from none and from several.
    edit.SetBeeper([&beeps] { ++beeps; });
    edit.setText("12");
    // The typed character must land at the end, since the expected text is "12" followed by it.
    edit.setCursorPosition(2);
    // The text is passed apart from the key, so characters that have no Qt key code can be sent as
    // well.
    QTest::sendKeyEvent(QTest::Click, &edit, c.key, text, Qt::NoModifier);
    EXPECT_EQ(beeps, c.refused ? 1 : 0);
    EXPECT_EQ(edit.text(), c.refused ? QString("12") : QString("12") + text);
  }
}

// Text that comes from an input method instead of a key press follows the
// same rule.
TEST(SpinEditTest, InputMethodTextFollowsTheSameRule) {
  const struct {
    const char16_t* commit;
    bool refused;
  } cases[] = {{u"7", false}, {u"-4", false}, {u"\u0663", true}, {u"1\u0663", true}, {u"x", true}};
  for (const auto& c : cases) {
    const QString commit = QString::fromUtf16(c.commit);
    SCOPED_TRACE(commit.toStdString());
    SpinEdit edit;
    int beeps = 0;
    edit.SetBeeper([&beeps] { ++beeps; });
    edit.setText("12");
    edit.setCursorPosition(2);
    QInputMethodEvent event;
    event.setCommitString(commit);
    // sendEvent delivers before it returns and doesn't take ownership, so the event can live on
    // the stack and the result be checked at once.
    QCoreApplication::sendEvent(&edit, &event);
    EXPECT_EQ(beeps, c.refused ? 1 : 0);
    EXPECT_EQ(edit.text(), c.refused ? QString("12") : QString("12") + commit);
  }
}

// These keys bring no permitted character, yet must not fall under the refusal. Backspace leaves
// "12", Home and Delete leave "2", and the 7 replaces the selected text. Key A is refused when
// typed plainly, but works with Control.
TEST(SpinEditTest, EditingKeysStillEdit) {
  SpinEdit edit;
  int beeps = 0;
  edit.SetBeeper([&beeps] { ++beeps; });
  edit.setText("123");
  edit.setCursorPosition(3);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  EXPECT_EQ(edit.text(), "2");
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);  // select all
  QTest::keyClicks(&edit, "7");
  EXPECT_EQ(edit.text(), "7");
  EXPECT_EQ(beeps, 0);
}

// The window shown and active, with the focus in the first field (N).
void ShowWithFocusInFirstField(SettingsWindow& form) {
  form.show();
  form.activateWindow();
  // Activation and focus arrive through the event loop, so both are waited for. A failed ASSERT
  // leaves only this helper, which must return void for that; the caller carries on unless it
  // checks.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 2000));
  form.TracksField()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&form] { return form.TracksField()->hasFocus(); }, 2000));
}

class SettingsFocusTest : public ::testing::Test {
 protected:
  // If the wait for the focus fails in here, GoogleTest skips the test body, so the tests can
  // count on the first field having the focus.
  void SetUp() override {
    form = std::make_unique<SettingsWindow>(settings, nullptr);
    ShowWithFocusInFirstField(*form);
  }
  // Declared before the window, which is bound to it, and so destroyed after it.
  ScheduleSettings settings;
  std::unique_ptr<SettingsWindow> form;
};

TEST(SettingsFocusClampTest, ClickingCerrarClampsTheTypedValueBeforeHiding) {
  struct Case {
    const char* typed;
    const char* after;
  };
  const Case cases[] = {{"0", "1"}, {"5000", "999"}, {"abc", "1"}, {"", "1"}, {"-", "1"}, {"77", "77"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScheduleSettings settings;
    SettingsWindow form(settings, nullptr);
    ShowWithFocusInFirstField(form);
    form.TracksField()->setText(QString::fromLatin1(c.typed));
    // Read as typed while the focus stays.
    EXPECT_EQ(form.TracksField()->text(), QString::fromLatin1(c.typed));
    // A real press and release, unlike click(), also moves the focus to the button. Leaving the
    // field is what bounds its text: 5000 becomes 999, "abc" becomes 1, and 77 stays.
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    EXPECT_EQ(form.TracksField()->text(), QString::fromLatin1(c.after));
    EXPECT_FALSE(form.isVisible());
  }
}

TEST_F(SettingsFocusTest, MovingToTheOtherFieldClampsTheFirstOnly) {
  form->TracksField()->setText("0");
  // Bounding waits until a field loses the focus, and this one never had it; receiving the focus
  // on the next line doesn't change its 5000 either.
  form->AnnouncementsField()->setText("5000");  // not focused: untouched
  form->AnnouncementsField()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(form->TracksField()->text(), "1");
  EXPECT_EQ(form->AnnouncementsField()->Value(), 5000);
}

TEST_F(SettingsFocusTest, ClosingByTheCloseBoxOrGoingToAnotherWindowKeepsTheTypedValue) {
  form->TracksField()->setText("0");
  QWidget other;
  QLineEdit otherField(&other);
  other.show();
  // Here the field loses the focus because another window becomes active, not because a control of
  // its own window takes it. The 0 has to survive that, or looking at another window in the middle
  // of typing would alter the number.
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
  otherField.setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(form->TracksField()->Value(), 0);

  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 2000));
  form->TracksField()->setText("5000");
  // close() moves the focus to no other control, so 5000 stays, where a click on "Cerrar" would
  // have made it 999.
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->TracksField()->Value(), 5000);
}

// The fields are bound to the settings that the scheduler and the saves read:
// a typed number reaches them as typed, and is bounded there when the focus
// moves on; the settings a load wrote are bounded as the fields take them.
TEST_F(SettingsFocusTest, TheSettingsHoldWhatTheFieldsRead) {
  form->TracksField()->setText("0");
  form->AnnouncementsField()->setText("5000");
  // Whoever reads the settings while a field is being edited can therefore meet numbers outside 1
  // to 999.
  EXPECT_EQ(settings.TracksBetweenBreaks, 0);
  EXPECT_EQ(settings.AnnouncementsPerBreak, 5000);
  form->AnnouncementsField()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(settings.TracksBetweenBreaks, 1);
  EXPECT_EQ(settings.AnnouncementsPerBreak, 5000);
  QTest::keyClick(form->AnnouncementsField(), Qt::Key_Down);
  EXPECT_EQ(settings.AnnouncementsPerBreak, 999);  // 4999, bounded

  const struct {
    std::int32_t loaded, shown;
  } cases[] = {{5, 5}, {0, 1}, {1, 1}, {5000, 999}, {-3, 1}, {INT32_MIN, 1}};
  for (const auto& c : cases) {
    settings.TracksBetweenBreaks = c.loaded;
    settings.AnnouncementsPerBreak = c.loaded;
    // Bounding works both ways here: the fields show the bounded number and the settings are
    // overwritten with it. A loaded 5000 becomes 999 in both, and INT32_MIN becomes 1. It doesn't
    // depend on the focus, which is in the second field throughout.
    form->ShowSettings();
    EXPECT_EQ(form->TracksField()->Value(), c.shown) << c.loaded;
    EXPECT_EQ(form->AnnouncementsField()->Value(), c.shown) << c.loaded;
    EXPECT_EQ(settings.TracksBetweenBreaks, c.shown) << c.loaded;
    EXPECT_EQ(settings.AnnouncementsPerBreak, c.shown) << c.loaded;
  }
}

}  // namespace
