#include "common/ui/font_families.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <atomic>

namespace {

// Every family the windows name; a family not here is always kept.
constexpr std::array<const char*, 9> Named = {"MS Sans Serif",   "MS Serif",    "Arial",
                                              "Arial Black",     "Tahoma",      "Arimo",
                                              "Liberation Sans", "DejaVu Sans", "DejaVu Sans Condensed"};

struct Found {
  std::array<bool, Named.size()> installed{};
  std::atomic<bool> lookedUp{false};
};

Found& Families() {
  static Found found;
  return found;
}

// fontconfig lists a face under each of its family names, matched without
// regard to case or blanks; Qt takes its family names from the same list.
bool IsInstalled(const char* family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, static_cast<char*>(nullptr));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  bool installed = true;  // kept when fontconfig cannot answer
  if (pattern && objects) {
    FcFontSet* faces = FcFontList(nullptr, pattern, objects);
    installed = !faces || faces->nfont > 0;
    if (faces) FcFontSetDestroy(faces);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return installed;
}

int IndexOf(const QString& family) {
  for (std::size_t i = 0; i < Named.size(); ++i)
    if (family.compare(QLatin1String(Named[i]), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

void LookUpFamilies() {
  Found& found = Families();
  if (found.lookedUp.load(std::memory_order_acquire)) return;
  for (std::size_t i = 0; i < Named.size(); ++i) found.installed[i] = IsInstalled(Named[i]);
  found.lookedUp.store(true, std::memory_order_release);
}

QStringList Installed(const QStringList& families) {
  const Found& found = Families();
  if (!found.lookedUp.load(std::memory_order_acquire)) return families;
  QStringList kept;
  for (const QString& family : families) {
    const int i = IndexOf(family);
    if (i < 0 || found.installed[static_cast<std::size_t>(i)]) kept.append(family);
  }
  // None installed: Qt's own fall-back from the first name, as before.
  return kept.isEmpty() ? families : kept;
}
