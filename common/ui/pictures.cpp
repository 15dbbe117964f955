#include "common/ui/pictures.h"

#include <png.h>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QResource>
#include <QSysInfo>
#include <thread>

namespace {

struct Decoding {
  std::thread pictures;
  QHash<QString, QImage> images;  // written by the pictures thread only, read after its join

  ~Decoding() { Join(); }
  void Join() {
    if (pictures.joinable()) pictures.join();
  }
};

Decoding& State() {
  static Decoding state;
  return state;
}

const char* const PicturePaths[] = {
    ":/pictures/banner.png",        ":/pictures/agregar_temas.png",
    ":/pictures/reproducir.png",    ":/pictures/parar.png",
    ":/pictures/configuracion.png", ":/pictures/agregar_locucion.png",
    ":/pictures/informacion.png",   ":/pictures/ayuda.png",
    ":/pictures/about.png",         ":/pictures/about_banner.png",
    ":/pictures/entrar.png",        ":/pictures/icon.png",
    ":/pictures/terminar.png",
};

// Decodes one picture compiled into the program with libpng itself: Qt's own
// reader looks for format plugins, which must not happen before (or beside)
// the application object's set-up. A null image when the picture is missing
// or not plain PNG; Picture then loads it through Qt.
QImage DecodePicture(const char* path) {
  const QResource resource(QString::fromLatin1(path));
  if (!resource.isValid()) return {};
  const QByteArray bytes = resource.uncompressedData();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size())))
    return {};
  // BGRA bytes are QImage's ARGB32 (not premultiplied) on a little-endian
  // machine; elsewhere ARGB.
  png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
  if (image.isNull()) {
    png_image_free(&png);
    return {};
  }
  if (!png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()),
                             nullptr))
    return {};  // finish_read frees the image's state either way
  return image;
}

}  // namespace

void StartDecodingPictures() {
  Q_INIT_RESOURCE(tandemia);
  Decoding& state = State();
  if (state.pictures.joinable()) return;
  state.pictures = std::thread([&state] {
    for (const char* path : PicturePaths) {
      QImage image = DecodePicture(path);
      if (!image.isNull()) state.images.insert(QString::fromLatin1(path), std::move(image));
    }
  });
}

void FinishDecodingPictures() { State().Join(); }

QPixmap Picture(const QString& path) {
  Decoding& state = State();
  if (state.pictures.joinable()) state.pictures.join();
  const auto image = state.images.constFind(path);
  return image != state.images.cend() ? QPixmap::fromImage(*image) : QPixmap(path);
}
