// The floor for a Qt viewer's start: a bare Qt Widgets window that shows one picture and nothing else.
// The picture is read with QImageReader, scaled while it is decoded to fit the window's 800 x 500 (the
// JPEG reader's reduced decode for a large photo), and shown at once in a QLabel of that size. No
// settings, no listing, no modules. Usage: tovasel_bare_window PICTURE

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tovasel_bare_window PICTURE\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  const QSize window(800, 500);
  QImageReader reader(path);
  const QSize size = reader.size();
  if (size.width() > window.width() || size.height() > window.height())
    reader.setScaledSize(size.scaled(window, Qt::KeepAspectRatio));
  const QImage picture = reader.read();
  if (picture.isNull()) {
    std::fprintf(stderr, "tovasel_bare_window: %s\n", qPrintable(reader.errorString()));
    return 1;
  }
  QLabel label;
  label.setAlignment(Qt::AlignCenter);
  label.setPixmap(QPixmap::fromImage(picture));
  label.resize(window);
  label.show();
  return application.exec();
}
