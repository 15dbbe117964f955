// The baseline of the start-up figure: a bare Qt program that maps one
// frameless 500x450 window with the main window's title, and nothing else.
// With --label the window also shows one line of text, so that the fonts are
// set up before the map as they are for any window with text. With --title
// TEXT it takes that title instead (to run beside the player, as the
// baseline of the freeze figures).
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setWindowTitle(QStringLiteral("Tandemia Reproductor multimedia"));
  window.resize(500, 450);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--label") == 0)
      (new QLabel(QStringLiteral("Listado de temas principales"), &window))->move(8, 8);
    else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
      window.setWindowTitle(QString::fromUtf8(argv[++i]));
  }
  window.show();
  return app.exec();
}
