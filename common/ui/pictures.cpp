#include "common/ui/pictures.h"

#include <png.h>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QResource>
#include <QSysInfo>
#include <cstdlib>
#include <thread>
#include <vector>

// The pictures thread runs while the application object is made, and that
// object sets up Qt's state (the locale, the attributes, the screens, the
// platform plug-in) without a lock: a thread that reads or writes any of it
// meanwhile races with it. So the thread calls no Qt function at all. The
// pictures' bytes are looked up before it starts, and what it decodes is
// turned into Qt's images on the calling thread after it has ended.

namespace {

// One picture: its PNG bytes, looked up before the pictures thread starts,
// and the pixels that thread decodes from them.
struct Decoding {
  const char* path = nullptr;
  QByteArray uncompressed;  // holds the bytes of a compressed resource; not touched by the thread
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  // Written by the pictures thread, read after its join.
  unsigned char* pixels = nullptr;  // malloc'ed, BGRA or ARGB rows as QImage::Format_ARGB32 has them
  int width = 0;
  int height = 0;
};

struct WarmUp {
  std::thread pictures;
  std::vector<Decoding> decodings;  // filled before the pictures thread starts
  QHash<QString, QImage> images;    // made from the decodings after the pictures thread's join
  bool imagesMade = false;

  ~WarmUp() {
    if (pictures.joinable()) pictures.join();
    for (Decoding& d : decodings) std::free(d.pixels);  // those no image took
  }
  void JoinPictures() {
    if (pictures.joinable()) pictures.join();
    if (imagesMade || decodings.empty()) return;
    imagesMade = true;
    for (Decoding& d : decodings) {
      if (!d.pixels) continue;
      // The image takes the buffer and frees it when its last copy goes.
      QImage image(
          d.pixels, d.width, d.height, static_cast<qsizetype>(d.width) * 4, QImage::Format_ARGB32,
          [](void* pixels) { std::free(pixels); }, d.pixels);
      d.pixels = nullptr;
      images.insert(QString::fromLatin1(d.path), std::move(image));
    }
  }
};

WarmUp& State() {
  static WarmUp state;
  return state;
}

const char* const PicturePaths[] = {
    ":/pictures/banner.png",       ":/pictures/agregar_temas.png", ":/pictures/reproducir.png",
    ":/pictures/parar.png",        ":/pictures/configuracion.png", ":/pictures/agregar_locucion.png",
    ":/pictures/informacion.png",  ":/pictures/ayuda.png",         ":/pictures/about.png",
    ":/pictures/about_banner.png", ":/pictures/entrar.png",        ":/pictures/icon.png",
    ":/pictures/terminar.png",
};

// The picture's bytes in the program. The C locale: the system's locale is
// not read before the application object sets it up.
Decoding LookUp(const char* path) {
  Decoding d;
  d.path = path;
  const QResource resource(QString::fromLatin1(path), QLocale::c());
  if (!resource.isValid()) return d;
  if (resource.compressionAlgorithm() == QResource::NoCompression) {
    d.bytes = resource.data();
    d.size = static_cast<std::size_t>(resource.size());
  } else {
    d.uncompressed = resource.uncompressedData();
    d.bytes = reinterpret_cast<const unsigned char*>(d.uncompressed.constData());
    d.size = static_cast<std::size_t>(d.uncompressed.size());
  }
  return d;
}

// Decodes one picture with libpng into a buffer of its own; leaves no pixels
// when the bytes are not plain PNG (Picture then loads it through Qt).
void Decode(Decoding& d) {
  if (!d.bytes) return;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, d.bytes, d.size)) return;
  // BGRA bytes are QImage's ARGB32 (not premultiplied) on a little-endian
  // machine; elsewhere ARGB.
  png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * 4;
  auto* pixels = static_cast<unsigned char*>(png.height ? std::malloc(rowBytes * png.height) : nullptr);
  if (!pixels) {
    png_image_free(&png);
    return;
  }
  // finish_read frees the image's state either way.
  if (!png_image_finish_read(&png, nullptr, pixels, static_cast<png_int_32>(rowBytes), nullptr)) {
    std::free(pixels);
    return;
  }
  d.pixels = pixels;
  d.width = static_cast<int>(png.width);
  d.height = static_cast<int>(png.height);
}

}  // namespace

void StartDecodingPictures() {
  Q_INIT_RESOURCE(tandemia);
  WarmUp& state = State();
  if (state.pictures.joinable() || !state.decodings.empty()) return;
  for (const char* path : PicturePaths) state.decodings.push_back(LookUp(path));
  // Not a BoundedCall: it reads the program's own resources, never a user's file, and is joined.
  state.pictures = std::thread([&state] {
    for (Decoding& d : state.decodings) Decode(d);
  });
}

void FinishDecodingPictures() { State().JoinPictures(); }

QPixmap Picture(const QString& path) {
  WarmUp& state = State();
  state.JoinPictures();
  const auto image = state.images.constFind(path);
  return image != state.images.cend() ? QPixmap::fromImage(*image) : QPixmap(path);
}
