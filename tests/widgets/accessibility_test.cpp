// What a screen reader is told: every control of the windows has a Spanish
// name and its role, and the now-playing strip names the text it shows, told
// again only when that text changes.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/core/now_playing.h"
#include "display/ui/now_playing_strip.h"
#include "library/ui/library_browser.h"
#include "lists/core/play_list.h"
#include "playback/ui/play_list_view.h"
#include "shell/windows/information_window.h"
#include "shell/windows/main_window.h"
#include "shell/windows/settings_window.h"
#include "widgets/main_window_support.h"

namespace {

// One control and what a screen reader should be told of it.
struct Named {
  QWidget* widget;
  const char* name;  // UTF-8
  QAccessible::Role role;
};

// A failed ASSERT here only leaves this function: the controls after it in the list go unchecked,
// and the calling test carries on. A wrong name or role does not stop the loop.
void ExpectNames(const std::vector<Named>& controls) {
  for (const Named& c : controls) {
    ASSERT_NE(c.widget, nullptr);
    // Comes after the null check because it reads the widget; the object name then tells which
    // control of the list failed.
    SCOPED_TRACE(c.widget->objectName().toStdString());
    // Qt keeps the interface in its own cache and owns it, so it is not deleted here.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.widget);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(), c.name);
    EXPECT_EQ(face->role(), c.role);
  }
}

TEST(AccessibleNames, MainWindow) {
  // Declared before the window, so that the player, the errors and the launcher outlive the form
  // that was given them.
  FakePlayer fake;
  RecordingErrors errors;
  RecordingLauncher launcher;
  MainWindow form(fake.player, errors, launcher);
  const auto button = QAccessible::Button;
  // The strip is looked up by its object name; were that name to change, findChild would give null
  // and the check in ExpectNames would fail.
  ExpectNames({
      {&form, "Tandemia Reproductor multimedia", QAccessible::Window},
      {form.CloseButton(), "Cerrar", button},
      {form.MinimiseButton(), "Minimizar", button},
      {form.AddTracksButton(), "Agregar temas", button},
      {form.PlayButton(), "Reproducir", button},
      {form.RemoveTracksButton(), "Quitar temas", button},
      {form.StopButton(), "Parar", button},
      {form.SettingsButton(), "Configuración", button},
      {form.AddAnnouncementsButton(), "Agregar locución", button},
      {form.RemoveAnnouncementsButton(), "Quitar locuciones", button},
      {form.InformationButton(), "Más información", button},
      {form.HelpButton(), "Ayuda", button},
      {form.TrackList(), "Lista de temas principales", QAccessible::Table},
      {form.AnnouncementList(), "Lista de locuciones", QAccessible::Table},
      {form.RandomBox(), "Reproducir aleatoriamente", QAccessible::CheckBox},
      {form.findChild<QWidget*>("PaintBox1"), "Estás escuchando", QAccessible::StaticText},
  });
}

TEST(AccessibleNames, SecondaryWindows) {
  ScheduleSettings settings;
  SettingsWindow settingsWindow(settings, nullptr);
  RecordingLauncher launcher;
  InformationWindow information(launcher, nullptr);
  PlayList tracks, announcements;
  RecordingErrors errors;
  // Both kinds of browser are made because the add button's name depends on the kind: "Cargar
  // temas" or "Cargar locuciones". The lists and the drive box are checked on the first alone.
  LibraryBrowser trackBrowser(BrowserKind::Tracks, tracks, errors);
  LibraryBrowser announcementBrowser(BrowserKind::Announcements, announcements, errors);
  ExpectNames({
      {settingsWindow.TracksField(), "Temas entre dos cortes", QAccessible::SpinBox},
      {settingsWindow.AnnouncementsField(), "Locuciones en cada corte", QAccessible::SpinBox},
      {settingsWindow.CloseButton(), "Cerrar", QAccessible::Button},
      {settingsWindow.TracksField()->UpButton, "Aumentar", QAccessible::Button},
      {settingsWindow.TracksField()->DownButton, "Disminuir", QAccessible::Button},
      {information.HoursPicture(), "Ver horarios", QAccessible::Link},
      {information.OrdersPicture(), "Pedidos por Internet", QAccessible::Link},
      {information.CloseButton(), "Cerrar", QAccessible::Button},
      {trackBrowser.DriveList(), "Unidad", QAccessible::ComboBox},
      {trackBrowser.FolderList(), "Carpetas", QAccessible::List},
      {trackBrowser.FileList(), "Archivos", QAccessible::List},
      {trackBrowser.AddButton(), "Cargar temas", QAccessible::Button},
      {trackBrowser.DoneButton(), "Terminar", QAccessible::Button},
      {announcementBrowser.AddButton(), "Cargar locuciones", QAccessible::Button},
  });
}

// N and M are spin buttons with their values: the number each reads, within
// 1..999 by steps of 1, and a value set through the reader is bounded as the
// program's own.
TEST(AccessibleNames, TheBreakFieldsAreSpinButtonsWithTheirValues) {
  // The window writes to this object, as the last check on it shows, so it has to outlive the
  // form.
  ScheduleSettings settings;
  SettingsWindow form(settings, nullptr);
  form.TracksField()->SetValue(12);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.TracksField());
  ASSERT_NE(face, nullptr);
  QAccessibleValueInterface* value = face->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 12);
  EXPECT_EQ(face->text(QAccessible::Value), "12");
  EXPECT_EQ(value->minimumValue().toInt(), 1);
  EXPECT_EQ(value->maximumValue().toInt(), 999);
  EXPECT_EQ(value->minimumStepSize().toInt(), 1);
  // setText goes round the bounds that SetValue keeps: 0 is below the minimum of 1 and is still
  // reported, so the reader hears what the field shows while it is being edited.
  form.TracksField()->setText(QStringLiteral("0"));  // typed, read as typed
  EXPECT_EQ(value->currentValue().toInt(), 0);
  // Setting through the interface does apply the bounds: 5000 becomes 999, both in the field's
  // text and in the settings.
  value->setCurrentValue(5000);
  EXPECT_EQ(form.TracksField()->text(), "999");
  EXPECT_EQ(settings.TracksBetweenBreaks, 999);
  // Its arrows are its children.
  std::vector<std::string> children;
  for (int i = 0; i < face->childCount(); ++i)
    children.push_back(face->child(i)->text(QAccessible::Name).toStdString());
  // The order counts too: the arrow that increases is child 0, the one that decreases child 1.
  EXPECT_EQ(children, (std::vector<std::string>{"Aumentar", "Disminuir"}));
}

// The page tabs: the shown page's tab is selected, and focused only while
// the keyboard is on the tabs.
TEST(AccessibleNames, ThePageTabsAreFocusedOnlyWithTheKeyboardOnThem) {
  ScheduleSettings settings;
  SettingsWindow form(settings, nullptr);
  form.show();
  form.activateWindow();
  // A widget has the keyboard focus only in the active window, so without this wait the focused
  // states below would depend on timing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The name QTabWidget itself gives to its tab bar, which has no public accessor.
  QWidget* bar = form.Tabs()->findChild<QWidget*>(QStringLiteral("qt_tabwidget_tabbar"));
  ASSERT_NE(bar, nullptr);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(bar);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::PageTabList);
  // One child for each page and nothing else, which lets the loop below take every child as a tab.
  ASSERT_EQ(list->childCount(), 4);
  struct Seen {
    std::string name;
    bool selected, focused;
    // EXPECT_EQ on the two vectors needs the elements to be comparable.
    bool operator==(const Seen&) const = default;
  };
  // Asks for the children and their states again at each call, so the same lambda serves before
  // and after the focus moves.
  const auto tabs = [list] {
    std::vector<Seen> seen;
    for (int i = 0; i < list->childCount(); ++i) {
      QAccessibleInterface* tab = list->child(i);
      EXPECT_EQ(tab->role(), QAccessible::PageTab);
      EXPECT_EQ(tab->parent(), list);
      // The states are one-bit fields of a wider integer; the casts make them plain bools, which
      // the braces would otherwise refuse as a narrowing.
      seen.push_back({tab->text(QAccessible::Name).toStdString(), bool(tab->state().selected),
                      bool(tab->state().focused)});
    }
    return seen;
  };
  // With the keyboard in a field, "Principal" is selected but not focused: being the shown page is
  // not enough.
  form.TracksField()->setFocus();
  EXPECT_EQ(tabs(), (std::vector<Seen>{{"Principal", true, false},
                                       {"Volumen", false, false},
                                       {"Horario", false, false},
                                       {"Cadena", false, false}}));
  bar->setFocus(Qt::TabFocusReason);
  form.Tabs()->setCurrentIndex(1);
  // Changing the page could have moved the focus elsewhere; the expectation below means something
  // only if the bar still has it.
  ASSERT_TRUE(bar->hasFocus());
  EXPECT_EQ(tabs(), (std::vector<Seen>{{"Principal", false, false},
                                       {"Volumen", true, true},
                                       {"Horario", false, false},
                                       {"Cadena", false, false}}));
}

// The drive box is named "Unidad" whatever drive it shows, which is its value.
TEST(AccessibleNames, TheDriveBoxIsNamedUnidad) {
  PlayList tracks;
  RecordingErrors errors;
  LibraryBrowser browser(BrowserKind::Tracks, tracks, errors);
  // A machine may list no drives, and an empty box would have no value to compare with, so one
  // entry is added in that case.
  if (browser.DriveList()->count() == 0) browser.DriveList()->addItem(QStringLiteral("/"));
  browser.DriveList()->setCurrentIndex(0);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(browser.DriveList());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), "Unidad");
  EXPECT_EQ(face->text(QAccessible::Value), browser.DriveList()->currentText());
  // Without this, the comparison above would also pass with two empty strings.
  EXPECT_FALSE(browser.DriveList()->currentText().isEmpty());
  EXPECT_EQ(face->role(), QAccessible::ComboBox);
  ASSERT_EQ(face->childCount(), 1);
  // The single child is the list that drops down, so the reader can reach the drives through the
  // box.
  EXPECT_EQ(face->child(0)->object(), browser.DriveList()->view());
}

// The strip's name follows the text its frames draw (the name's change is
// told to a screen reader by Qt; the end-to-end test reads it through AT-SPI).
TEST(AccessibleNames, TheStripNamesTheTextItDraws) {
  QWidget window;
  // The window owns the strip and deletes it. The NowPlaying made from it is declared after the
  // window and so is destroyed first, while the strip still exists.
  auto* strip = new NowPlayingStrip(&window);
  NowPlaying nowPlaying(*strip);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(strip);
  // Reads the name afresh at each call; a stored string would miss the changes made by later
  // frames.
  const auto name = [face] { return face->text(QAccessible::Name).toStdString(); };
  // Before any frame is drawn there is no text to add, so the name is the bare caption, without a
  // colon.
  EXPECT_EQ(name(), "Estás escuchando");

  nowPlaying.PutBackNowPlayingText("Canci\xF3n   - Grupo   ");  // Windows-1252, padded as a tag field
  // Setting the text alone is not what this checks: the name is taken when a frame is drawn. Byte
  // F3 becomes "ó", the three spaces before the dash become one and the padding at the end goes.
  // Repeated frames of the same text leave the name as it is.
  for (int frame = 0; frame < 3; ++frame) strip->DrawFrame(nowPlaying, true);
  EXPECT_EQ(name(), "Estás escuchando: Canción - Grupo");
  nowPlaying.PutBackNowPlayingText("Otra");
  strip->DrawFrame(nowPlaying, true);
  EXPECT_EQ(name(), "Estás escuchando: Otra");
  // While stopped nothing is drawn, and the name stays.
  nowPlaying.PutBackNowPlayingText("Tercera");
  // The second argument says whether it is playing. With false the new text is not taken up, so
  // the name still holds "Otra", the last text drawn.
  strip->DrawFrame(nowPlaying, false);
  EXPECT_EQ(name(), "Estás escuchando: Otra");
}

}  // namespace
