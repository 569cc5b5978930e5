// Text output with a bitmap font: one textured screen quad per character, drawn in batches of
// eight through the primitive front end.
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

using gxtex::Ctx;

// Sets up, draws and ends text in the font held in the context's selectedFont. Selecting pushes
// the render state and the font's texture, and GXEndText pops both, so each select needs one
// matching end. Between them GXPrint passes a position to GXPrintAtPoint, which builds the quads
// and draws nothing if the font or text is null.
void GXSelectFontMode(GXFont* font, int blendMode, int filter) {
  GXPushState();
  GXSetState(GX_RS_SNAP, 1);
  GXSetState(GX_RS_MIN_FILTER, static_cast<uint32_t>(filter));
  GXSetState(GX_RS_MAG_FILTER, static_cast<uint32_t>(filter));
  GXSetState(GX_RS_BLEND, static_cast<uint32_t>(blendMode));
  GXPushTexture(font ? font->texture : nullptr);
  Ctx().selectedFont = font;
}

void GXSelectFont(GXFont* font) { GXSelectFontMode(font, 1, 1); }

void GXEndText() {
  GXPopState();
  Ctx().selectedFont = nullptr;
  GXPopTexture();
}

void GXPrintAtPoint(const float position[4], uint32_t argb, const char* text) {
  GXC& c = Ctx();
  const GXFont* f = c.selectedFont;
  if (!f || !text) return;
  float x = position[0];
  // With y 100, baselineOffset 2 and quadHeight 16, the quads run from 98 up to 82.
  float bottom = position[1] - f->baselineOffset;
  float top = bottom - f->quadHeight;
  float depth = position[2], rhw = position[3];
  uint32_t colour = static_cast<uint32_t>(c.gammaAlpha[argb >> 24]) << 24 |
                    static_cast<uint32_t>(c.gammaRed[(argb >> 16) & 0xFF]) << 16 |
                    static_cast<uint32_t>(c.gammaGreen[(argb >> 8) & 0xFF]) << 8 | c.gammaBlue[argb & 0xFF];
  // Fog is worked out once, for a vertex at the print position, and its specular colour used
  // on every vertex of the text.
  GXScreenVertex fogVertex{position[0], position[1], depth, rhw, colour, 0, 0.0f, 0.0f};
  uint32_t fogFlags = GX_PRIM_PACKED;
  uint16_t fogList[1] = {0};
  GXApplyVertexFog(&fogFlags, &fogVertex, fogList, 1);
  uint32_t specular = fogVertex.colour1;

  GXScreenVertex quads[8 * 4];
  int n = 0;
  float batchX = x;
  auto flush = [&]() {
    if (n == 0) return;
    // The box runs from the batch's first quad to the pen, which already includes the spacing
    // after the last character. Only a box wholly within the view passes 0 as the last argument.
    bool inside = batchX >= c.viewLeft && top >= c.viewTop && x <= c.viewRight && bottom <= c.viewBottom;
    uint32_t flags = 0x5200;
    GXDrawTriList2D(&flags, quads, n * 4, GXQuadIndices, n * 6, inside ? 0 : 1);
    n = 0;
    batchX = x;
  };
  // Unsigned bytes keep codes above 127 as indices 128 to 255 instead of negative ones.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const GXGlyph& g = f->glyphs[*p];
    float right = x + g.quadWidth;
    GXScreenVertex* q = &quads[n * 4];
    q[0] = GXScreenVertex{x, top, depth, rhw, colour, specular, g.left, g.top};
    q[1] = GXScreenVertex{right, bottom, depth, rhw, colour, specular, g.right, g.bottom};
    q[2] = GXScreenVertex{x, bottom, depth, rhw, colour, specular, g.left, g.bottom};
    q[3] = GXScreenVertex{right, top, depth, rhw, colour, specular, g.right, g.top};
    x += g.quadWidth + f->spacing;
    // The array holds eight quads, so the eighth must be flushed before another is written; the
    // flush after the loop draws the remainder.
    if (++n == 8) flush();
  }
  flush();
}

void GXPrint(uint32_t argb, const char* text, float x, float y) {
  const GXC& c = Ctx();
  // A nearZ of 0.5 gives an rhw of 2; zero falls back to 1 to avoid the division.
  float position[4] = {x, y, 0.0f, c.nearZ != 0.0f ? 1.0f / c.nearZ : 1.0f};
  GXPrintAtPoint(position, argb, text);
}
