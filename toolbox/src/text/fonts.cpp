/*
 * Turns a font number, size and style into a strike, loading DejaVu faces through FreeType and
 * rendering each glyph when it is first asked for. StrikeFor goes to one shared FontLibrary, which
 * reduces the request to a key and answers the cached strike or builds one on a cached face.
 * Strikes of different sizes and slants share a face, so each sets the face up again before
 * rendering. Callers borrow the strikes: a successful TBSetFontDirectory destroys them all, and
 * pointers kept from before it must not be used.
 */
#include "text/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "toolbox/tbhost.h"
#include "toolbox/textencoding.h"

namespace tb {
namespace {

const char* const kDefaultFontDirectory = "/usr/share/fonts/truetype/dejavu";

enum class Family { kSans, kSerif, kMono };

// The application font and the system font are both the sans face; the
// classic serif and monospaced numbers get DejaVu's serif and mono faces.
Family FamilyOf(SInt16 font) {
  switch (font) {
    case kFontIDNewYork:
    case kFontIDTimes:
      return Family::kSerif;
    case kFontIDMonaco:
    case kFontIDCourier:
      return Family::kMono;
    default:
      return Family::kSans;  // system, application, Geneva, Helvetica, unknown
  }
}

// Italic plays no part here: the slant comes from the shear that FreeTypeStrike sets.
const char* FileOf(Family family, bool isBold) {
  switch (family) {
    case Family::kSerif:
      return isBold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    case Family::kMono:
      return isBold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    default:
      return isBold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FreeType gives 26.6 fixed point, 64 units to a pixel, so adding 32 rounds to the nearest: 95
// gives 1, 100 gives 2 and -100 gives -2.
inline int32_t RoundPixels(FT_Pos v) { return int32_t((v + 32) >> 6); }

// Borrows its face from FontLibrary, which must keep it open as long as the strike may render.
class FreeTypeStrike : public FontStrike {
 public:
  FreeTypeStrike(FT_Face face, int32_t pixelSize, bool oblique, bool underlined)
      : face_(face), pixelSize_(pixelSize), oblique_(oblique), underlined_(underlined) {
    Select();
    const FT_Size_Metrics& m = face_->size->metrics;
    metrics_.ascent = SInt16(RoundPixels(m.ascender));
    // FreeType's descender is negative below the baseline, while FontInfo's descent is positive:
    // -192 becomes 3.
    metrics_.descent = SInt16(-RoundPixels(m.descender));
    const int32_t height = RoundPixels(m.height);
    // Rounding each part alone can make this negative, as with height 14, ascent 12 and descent 3;
    // it then counts as 0.
    const int32_t leading = height - metrics_.ascent - metrics_.descent;
    metrics_.leading = SInt16(leading > 0 ? leading : 0);
    metrics_.widMax = SInt16(RoundPixels(m.max_advance));
  }

  // A glyph that fails to load is marked as loaded too, so it stays an empty image and is not
  // tried again. The reference lasts as long as the strike, as glyphs_ never moves.
  const GlyphImage& Glyph(uint8_t byte) override {
    if (!loaded_[byte]) {
      Render(byte, glyphs_[byte]);
      loaded_[byte] = true;
    }
    return glyphs_[byte];
  }

  FontInfo Metrics() const override { return metrics_; }
  bool Underlined() const override { return underlined_; }

 private:
  // Faces are shared by strikes: size and slant are set before each use.
  void Select() {
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize_));
    // 16.16 fixed point: 0x10000 is 1 and 0x3800 is 0.21875, so a point 64 units up moves 14 to
    // the right. An upright strike must set its matrix too, to clear a slant left by another.
    FT_Matrix shear{0x10000, oblique_ ? 0x3800 : 0, 0, 0x10000};
    FT_Set_Transform(face_, &shear, nullptr);
  }

  void Render(uint8_t byte, GlyphImage& out) {
    Select();
    const FT_UInt index = FT_Get_Char_Index(face_, TBMacRomanToUnicode(byte));
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return;
    const FT_GlyphSlot slot = face_->glyph;
    // Set before the bitmap test, so that a space moves the pen although it has no pixels.
    out.advance = RoundPixels(slot->advance.x);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
    out.width = int32_t(bm.width);
    out.rows = int32_t(bm.rows);
    out.alpha.resize(size_t(out.width) * size_t(out.rows));
    for (int32_t y = 0; y < out.rows; ++y) {
      // Rows in FreeType's buffer lie pitch bytes apart, which may exceed the width; alpha is
      // packed, so each row is copied on its own.
      const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
      std::copy(src, src + out.width, out.alpha.begin() + ptrdiff_t(y) * out.width);
    }
  }

  FT_Face face_;
  int32_t pixelSize_;
  bool oblique_;
  bool underlined_;
  FontInfo metrics_{};
  GlyphImage glyphs_[256];
  bool loaded_[256] = {};
};

class FontLibrary {
 public:
  ~FontLibrary() { Reset(); }

  bool SetDirectory(const std::string& dir) {
    // Tests for the face that Strike falls back on last. On false the fonts in use stay as they
    // were.
    if (!FileExists(dir + "/DejaVuSans.ttf")) return false;
    Reset();
    directory_ = dir;
    return true;
  }

  FontStrike* Strike(SInt16 font, SInt16 size, Style face) {
    // Size 0 or less becomes 12, and 2000 becomes 512.
    int32_t px = size <= 0 ? kDefaultTextSize : size > kMaxTextSize ? kMaxTextSize : size;
    const bool isBold = face & bold, isItalic = face & italic, isUnderlined = face & underline;
    const Family family = FamilyOf(font);
    // Built from the reduced values, so sizes 0 and 12 share a strike, as do two font numbers of
    // one family.
    const auto key = std::make_tuple(int(family), isBold, isItalic, isUnderlined, px);
    auto found = strikes_.find(key);
    if (found != strikes_.end()) return found->second.get();
    FT_Face ftFace = Face(FileOf(family, isBold));
    // A missing bold gives way to the regular face of its family, and that to plain sans. The
    // strike is still stored under the key asked for, so the search is not repeated.
    if (!ftFace && isBold) ftFace = Face(FileOf(family, false));
    if (!ftFace) ftFace = Face(FileOf(Family::kSans, false));
    if (!ftFace) return nullptr;
    auto strike = std::make_unique<FreeTypeStrike>(ftFace, px, isItalic, isUnderlined);
    FontStrike* result = strike.get();
    strikes_.emplace(key, std::move(strike));
    return result;
  }

 private:
  FT_Face Face(const char* file) {
    auto found = faces_.find(file);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (library_) {
      const std::string path = directory_ + "/" + file;
      if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) face = nullptr;
    }
    faces_[file] = face;  // a missing file is remembered as missing
    return face;
  }

  void Reset() {
    // The strikes point to the faces, so they go first.
    strikes_.clear();
    for (auto& entry : faces_)
      if (entry.second) FT_Done_Face(entry.second);
    faces_.clear();
  }

  std::string directory_ = kDefaultFontDirectory;
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
  std::map<std::tuple<int, bool, bool, bool, int32_t>, std::unique_ptr<FreeTypeStrike>> strikes_;
};

FontLibrary& Library() {
  static FontLibrary library;
  return library;
}

}  // namespace

FontStrike* StrikeFor(SInt16 font, SInt16 size, Style face) { return Library().Strike(font, size, face); }

}  // namespace tb

TB_EXTERN_C_BEGIN

Boolean TBSetFontDirectory(const char* path) { return path && tb::Library().SetDirectory(path); }

// Builds and caches a real strike, so true means that a font file has loaded.
Boolean TBFontsAvailable(void) { return tb::StrikeFor(applFont, 0, normal) != nullptr; }

TB_EXTERN_C_END
