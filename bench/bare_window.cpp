// The baseline of the start-up figure: a bare Qt program that maps one
// frameless 500x450 window with the main window's title, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setWindowTitle(QStringLiteral("Tandemia Reproductor multimedia"));
  window.resize(500, 450);
  window.show();
  return app.exec();
}
