// Drawables, the overlay pass, and a few drawing primitives for bodies and shadows.
#ifndef ZGDRAWABLE_H
#define ZGDRAWABLE_H

#include <iosfwd>

#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZgDrawingArea;

// The root of everything drawable as a unit.
class ZgDrawable
{
public:
    enum { validTag = 622883 };

    ZgDrawable() : hidden(0) {}
    virtual ~ZgDrawable() {}
    // moreFollow: further drawables are drawn after this one in the same pass.
    virtual void draw(bool moreFollow) = 0;

    bool isValid() const { return checkWord.isValid(); }
    // 622883 while the object lives, 0 after destruction.
    int validityTag() const { return static_cast<int>(checkWord.value()); }

    ZtCheckWord<validTag> checkWord;
    int hidden;   // skipped by the overlay pass and the animation's drawing loops
    ZtStr name;   // null at construction
};

// Writes "drawable name = [<name>]", "NULL" for a null name.
std::ostream& operator<<(std::ostream& os, const ZgDrawable& drawable);

class ZgAbstractOverlayDrawer
{
public:
    virtual ~ZgAbstractOverlayDrawer() {}
    virtual void drawAll() = 0;
};

// Draws the visible drawables in list order over the area in a pixel-exact 2D projection
// without depth testing; both matrix stacks are restored and the depth test is enabled
// afterwards. With no visible drawable nothing in OpenGL is touched. Nothing is owned.
void ZgDrawOverlays(const ZgDrawingArea& area, const ZtList<ZgDrawable*>& drawables);

// The product of the current projection and modelview matrices as OpenGL composes them
// (row vectors: modelview first). Leaves modelview mode selected.
void ZgGetProjectionModelview(ZtCoordSystem& out);

// projection := projection x a z translation of units depth-buffer steps towards the
// viewer, for the current drawing area's depth bits (unset, negative or above 16: 16).
void ZgApplyDepthOffset(ZtCoordSystem& projection, int units);

// A polygon a, b, c with the unit normal of (b - a) x (c - a).
void ZgDrawFlatTriangle(const ZtPoint& a, const ZtPoint& b, const ZtPoint& c);

// An arrow, filled in by the caller.
struct ZgArrow
{
    float length = 0;          // for the caller; draw does not read it
    ZtPoint origin;            // start of the shaft
    ZtPoint tip;               // where the label goes
    float halfWidth = 0;       // of a solid shaft; the head reaches four times as far
    const char* label = nullptr;
    int hasHead = 0;
    int lineWidth = 0;         // nonzero: the shaft is a line this wide; 0: solid
    ZtPoint direction;         // from origin to the arrow's end

    // Shaft to 0.8 of direction with a head (else to its end), then the label in white.
    void draw() const;
    // The two vectors across the shaft for the unit direction n (not normalised).
    static void crossVectors(const ZtPoint& n, ZtPoint& p, ZtPoint& q);
};

#endif
