/*
 * Draws overlay passes, arrows and flat triangles through the Zg wrappers over OpenGL, and
 * computes matrices for them. An overlay pass first gathers the drawables that are not hidden,
 * then draws them between a matched setup and teardown of the matrix stacks. An arrow is built in
 * world terms from two vectors across its direction, which both the solid shaft and the head
 * share. The matrix and drawing code works on the current OpenGL state, so a context must be
 * current.
 */
#include "ZgDrawable.h"

#include <GL/gl.h>

#include <cmath>
#include <ostream>

#include "ZgDrawingArea.h"
#include "ZgGL.h"

std::ostream& operator<<(std::ostream& os, const ZgDrawable& drawable)
{
    os << "drawable name = [" << (drawable.name.isNull() ? "NULL" : drawable.name.chars()) << "]";
    return os;
}

// ---------------------------------------------------------------------------------------
// Overlay pass

namespace {

// Lives for one pass: it holds a reference to the area and bare pointers to the drawables, so both
// must outlast it.
class OverlayDrawer : public ZgAbstractOverlayDrawer
{
public:
    OverlayDrawer(const ZgDrawingArea& area, const ZtList<ZgDrawable*>& drawables)
        : area_(area), projectionDepth_(0), modelviewDepth_(0)
    {
        ZtList<ZgDrawable*>::ReadRange r(drawables);
        for (; r.begin != r.end; r.begin.next()) {
            ZgDrawable* d = ZtList<ZgDrawable*>::cell(r.begin);
            if (!d->hidden)
                visible_.append(d);
        }
    }

    bool empty() const { return visible_.count() == 0; }

    void drawAll() override
    {
        begin();
        const int n = visible_.count();
        // The flag counts visible drawables only: with three of them the calls get true, true,
        // false, even if hidden ones follow in the list.
        for (int i = 0; i < n; ++i)
            visible_[i]->draw(i + 1 < n);
        end();
    }

private:
    void begin()
    {
        ZgDisableDepthTest();
        ZgMatrixMode(1);
        projectionDepth_ = ZgPushMatrix();
        // The half-pixel shift puts whole coordinates on pixel centres: for a width of 640 the
        // range is -0.5 to 639.5, so x = 0 falls in the middle of the first column.
        ZgOrtho2D(-0.5f, float(area_.width) - 0.5f, -0.5f, float(area_.height) - 0.5f);
        ZgMatrixMode(0);
        modelviewDepth_ = ZgPushMatrix();
        ZgLoadIdentity();
    }

    void end()
    {
        ZgMatrixMode(1);
        ZgPopMatrix();
        // Modelview goes last so that its mode is the one left selected.
        ZgMatrixMode(0);
        ZgPopMatrix();
        ZgEnableDepthTest();
    }

    const ZgDrawingArea& area_;
    unsigned short projectionDepth_;
    unsigned short modelviewDepth_;
    ZtDArray<ZgDrawable*> visible_;
};

} // namespace

void ZgDrawOverlays(const ZgDrawingArea& area, const ZtList<ZgDrawable*>& drawables)
{
    OverlayDrawer drawer(area, drawables);
    if (drawer.empty())
        return;
    drawer.drawAll();
}

// ---------------------------------------------------------------------------------------
// Matrices

void ZgGetProjectionModelview(ZtCoordSystem& out)
{
    float projection[16];
    float modelview[16];
    ZgMatrixMode(1);
    ZgGetProjectionMatrix(projection);
    ZgMatrixMode(0);
    ZgGetModelviewMatrix(modelview);
    // The modelview stack serves as the multiplier; the push keeps the caller's matrix, and needs
    // one free stack level.
    ZgPushMatrix();
    ZgLoadMatrix(projection);
    ZgMultMatrix(modelview);
    ZgGetModelviewMatrix(out.data());
    ZgPopMatrix();
}

void ZgApplyDepthOffset(ZtCoordSystem& projection, int units)
{
    const ZgDrawingArea* area = ZgDrawingArea::current();
    int bits = area ? area->depthBits : -1;
    if (bits < 0 || bits > 16)
        bits = 16;
    // One unit at 16 bits gives -64 / 65536, about -0.00098; a 24-bit buffer gets the same offset
    // because of the cap.
    const double offset = double(units) * 32.0 * -2.0 / std::pow(2.0, bits);
    ZtCoordSystem shift;
    shift.setTranslation(ZtPoint(0, 0, static_cast<float>(offset)));
    // The shift applies after the projection, so z changes in proportion to w and the depth after
    // the perspective divide moves by a constant.
    projection.setProduct(projection, shift);
}

// ---------------------------------------------------------------------------------------
// Primitives

namespace {

void normal(const ZtPoint& n)
{
    ZgNormal3f(n.x, n.y, n.z);
}

void vertex(const ZtPoint& v)
{
    ZgVertex3f(v.x, v.y, v.z);
}

ZtPoint unit(const ZtPoint& v)
{
    ZtPoint u;
    v.normalized(u);
    return u;
}

} // namespace

void ZgDrawFlatTriangle(const ZtPoint& a, const ZtPoint& b, const ZtPoint& c)
{
    ZtPoint n;
    ZtCrossProduct(n, b - a, c - a);
    ZgBeginPolygon();
    normal(unit(n));
    vertex(a);
    vertex(b);
    vertex(c);
    ZgEndPolygon();
}

void ZgArrow::crossVectors(const ZtPoint& n, ZtPoint& p, ZtPoint& q)
{
    // The dot product with n cancels to zero, so p is perpendicular to n. For n = (0, 0, 1), p is
    // (1, 0, 0) and q is (0, 1, 0). For other directions p can be shorter than 1, and q has the
    // same length.
    p.set(n.x * n.y + n.z * n.z, n.y * n.z - n.x * n.x, -n.x * n.z - n.y * n.y);
    // Along (-1, 1, 1) and its opposite the formula gives a zero vector.
    if (p.length() < 1e-6f) {
        ZtPerpendicular(p, n);
        p.normalized(p);
    }
    ZtCrossProduct(q, n, p);
}

void ZgArrow::draw() const
{
    const ZtPoint end = origin + direction * (hasHead ? 0.8f : 1.0f);
    const ZtPoint n = unit(direction);
    ZtPoint p, q;
    crossVectors(n, p, q);

    if (lineWidth != 0) {
        ZgLineWidth(lineWidth);
        ZgBeginLineStrip();
        vertex(origin);
        vertex(end);
        ZgEndLineStrip();
    } else {
        const ZtPoint hp = p * halfWidth;
        const ZtPoint hq = q * halfWidth;
        // Corner pairs of the four sides, each wound to face outwards.
        const ZtPoint sides[4][2] = {{hq, hp}, {hp, -hq}, {-hq, -hp}, {-hp, hq}};
        for (const auto& side : sides) {
            ZgBeginPolygon();
            // The sum of a side's two corner offsets points away from the axis through the side's
            // middle.
            normal(unit(side[0] + side[1]));
            vertex(origin + side[0]);
            vertex(end + side[0]);
            vertex(end + side[1]);
            vertex(origin + side[1]);
            ZgEndPolygon();
        }
        ZgBeginPolygon();
        normal(-n);
        vertex(origin + hp);
        vertex(origin - hq);
        vertex(origin - hp);
        vertex(origin + hq);
        ZgEndPolygon();
    }

    if (hasHead) {
        // The remaining 0.2 brings the apex to origin + direction. The head takes its width from
        // halfWidth even when the shaft is a line, so that must be set too.
        const ZtPoint apex = end + direction * 0.2f;
        const ZtPoint bp = p * (4.0f * halfWidth);
        const ZtPoint bq = q * (4.0f * halfWidth);
        const ZtPoint base[4] = {end + bp, end - bq, end - bp, end + bq};
        for (int i = 0; i < 4; ++i)
            ZgDrawFlatTriangle(base[i], apex, base[(i + 1) % 4]);
        ZgBeginPolygon();
        normal(-n);
        for (const ZtPoint& corner : base)
            vertex(corner);
        ZgEndPolygon();
    }

    if (label) {
        ZgSetColorOpaque(0xFFFFFFu);
        ZgRasterPos3f(tip.x, tip.y, tip.z);
        ZgDrawText(label);
    }
}
