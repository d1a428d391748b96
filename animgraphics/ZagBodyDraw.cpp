// Drawing of the drawable body: the tree walk, the body's passes, bones, axes, boxes,
// depth sorting, element lists, vertex arrays and the material state of the drawing.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "ZagBody.h"
#include "ZagBodyUpdateContext.h"
#include "ZagDrawContext.h"
#include "ZagPicker.h"
#include "ZagRenderElement.h"
#include "ZgDrawable.h"
#include "ZgGL.h"

// Draws a tree of bodies through OpenGL in separate opaque and transparent passes. drawTree sets
// up the matrix of a body, runs the context's callbacks around draw and then descends to the
// children; draw picks the box, transparent or opaque case, which ends in element lists or vertex
// arrays. The setters at the end choose between override material, flat colour and own materials,
// and sort the draw lists again when that can move elements between the passes. The parts share
// the current GL matrix, the current material and the body's display flags, which last for one
// drawing only.
bool ZagApplyOverrideMaterials = true;
// Added on each side of the box that drawBoundingBox shows, in the body's own units. drawBoxCase
// passes 0 instead, so its wire box has the size of the solid one.
float ZagBoundingBoxMargin = 0.5f;

namespace {

// Top byte of the colour once ZgApplyColorOverride has run, 0 to 255. The callers treat 255 as
// opaque and anything lower as transparent.
unsigned alphaAfterOverride(unsigned packed)
{
    return (ZgApplyColorOverride(packed) >> 24) & 0xFFu;
}

void applyIfNotCurrent(ZagMaterial* m)
{
    // A null material leaves whatever state is current in force; one that is already current is
    // not applied again.
    if (m && m != ZagMaterial::current)
        m->apply();
}

bool hasGeometry(const ZagBody& b)
{
    return b.elementCount > 0 || b.bones.count() > 0;
}

// Client texture unit 0; the GL 1.3 entry point.
void clientTextureUnit0()
{
    glClientActiveTexture(GL_TEXTURE0);
}

// Quicksort of keys and list entries together: the middle entry is the pivot.
void sortByKey(ZtDArray<Zag_BodyElement*>& list, float* keys, int lo, int hi)
{
    if (lo >= hi)
        return;
    const int mid = (lo + hi) / 2;
    // The pivot waits at lo while the loop gathers the smaller entries in lo + 1 to last, then
    // moves to last, its final place. Keys -2, -9, -5 start with pivot -9, which stays in front,
    // and the second call orders the rest: -9, -5, -2. Every swap is done on keys and list alike,
    // or they would stop matching. Equal keys can change places.
    std::swap(keys[lo], keys[mid]);
    std::swap(list[lo], list[mid]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i) {
        // The comparison is strict, so entries equal to the pivot stay on its right side.
        if (keys[i] < keys[lo]) {
            ++last;
            std::swap(keys[last], keys[i]);
            std::swap(list[last], list[i]);
        }
    }
    std::swap(keys[lo], keys[last]);
    std::swap(list[lo], list[last]);
    sortByKey(list, keys, lo, last - 1);
    sortByKey(list, keys, last + 1, hi);
}

void arrow(ZagMaterial* material, const ZtPoint& tip, float head, const char* label)
{
    applyIfNotCurrent(material);
    ZgArrow a;
    a.origin = ZtPoint(0, 0, 0);
    a.tip = tip;
    a.direction = ZtPoint(tip.x - a.origin.x, tip.y - a.origin.y, tip.z - a.origin.z);
    a.length = a.direction.length();
    a.halfWidth = head;
    a.label = label;
    a.hasHead = 1;
    a.lineWidth = 0;
    a.draw();
}

void threeArrows(bool labels, ZagMaterial* x, ZagMaterial* y, ZagMaterial* z, float length, float head)
{
    arrow(x, ZtPoint(length, 0, 0), head, labels ? "X" : nullptr);
    arrow(y, ZtPoint(0, length, 0), head, labels ? "Y" : nullptr);
    arrow(z, ZtPoint(0, 0, length), head, labels ? "Z" : nullptr);
}

// The per-axis value of the axis length: the distance from the origin to the nearer side
// that contains it, else to the farther side.
float axisValue(float lo, float hi)
{
    // Examples: -3 to 5 gives 3, 2 to 6 gives 6, and -4 to -1 gives 4.
    if (lo <= 0.0f && 0.0f <= hi)
        return std::min(std::fabs(lo), std::fabs(hi));
    if (lo > 0.0f)
        return std::fabs(hi);
    return std::fabs(lo);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Walk and body passes

void ZagBody::drawTree(ZagDrawContext& context, bool pushMatrix)
{
    // The mark is set by markTransparentSubtrees and covers all descendants, so a stale false
    // would hide transparent parts further down. This return comes before the display flags are
    // cleared, so they keep their values.
    if (!context.markedPass && context.transparentPass && !hasTransparentSubtree)
        return;
    if (pushMatrix)
        ZgPushMatrix();
    ZgMultMatrix(drawTransform.data());
    if (pickable && context.markedPass == marked && ZagPicker::inProgress() && hasGeometry(*this))
        ZgLoadName(ZagPicker::addBody(this));
    // The callback sees the matrix with the body's transform but not yet its scale. It returns
    // true when it has filled the pose, and only then is the pose handed to the deformation.
    // Deforming is limited to bodies whose real geometry is due in this pass; a box needs no more
    // than the extents.
    if (context.preDrawBody) {
        ZtCoordSystem pose;
        pose.setIdentity(1.0f);
        const bool wrote = context.preDrawBody(this, context, pose, context.preDrawData);
        if (context.markedPass == marked && !drawAsBox && showGeometry && effectVertices.count() > 0) {
            deformAllVertices(wrote ? &pose : nullptr);
            if (context.recomputeNormals && vertices.count() > 0)
                computeNormals();
        }
    }
    // The scale goes into the current matrix, so the children inherit it as well.
    const float s = scale();
    ZgScale(s, s, s);
    // In a transparent pass over unmarked bodies, this one may have been reached only because of a
    // descendant. Its own drawing is then skipped, while the callback and the children still get
    // their turn.
    if (context.markedPass || !context.transparentPass || transparentElements.count() > 0 || hasTransparentBone())
        draw(context);
    if (context.postDrawBody)
        context.postDrawBody(this, context, children.count() > 0, context.postDrawData);
    const int n = children.count();
    // The last child gets no push, because nothing drawn after it needs this body's matrix; the
    // nearest ancestor that did push restores the stack. With three children the first two push
    // and pop, while the third multiplies straight into this matrix. A long chain of single
    // children thus uses no additional stack levels.
    for (int i = 0; i < n; ++i)
        if (children[i])
            children[i]->drawTree(context, i < n - 1);
    // The flags hold for one drawing. They must be set again before the next walk, or in
    // preDrawBody, otherwise neither geometry nor bones appear, as both show flags are now false.
    marked = false;
    showBoundingBox = false;
    drawAsBox = false;
    wireframe = false;
    flatShading = false;
    showGeometry = false;
    showBones = false;
    freezeVertices = false;
    bonesPickOnly = false;
    axesMode = 0;
    pickable = true;
    if (pushMatrix)
        ZgPopMatrix();
}

void ZagBody::draw(ZagDrawContext& context)
{
    const bool transparentPass = context.transparentPass;
    // Marked bodies are drawn only in the marked pass and the others only in the unmarked one.
    // Axes and the bounding box stand outside this test and have conditions of their own.
    if (context.markedPass == marked) {
        const bool picking = ZagPicker::inProgress();
        // drawLocal gets here without drawTree, so the pick name has to be loaded here too.
        if (picking && pickable && hasGeometry(*this))
            ZgLoadName(ZagPicker::addBody(this));
        // The box case draws its wire form from line primitives and needs no change of polygon
        // mode.
        if (wireframe && !drawAsBox) {
            ZgPolygonMode(1);
            ZgLineWidth(1);
        }
        // Bones with bonesPickOnly set can be hit by picking but are not visible in normal
        // drawing.
        if (showBones && (picking || !bonesPickOnly))
            drawBones(false, transparentPass, context.paletteMaterials, drawAsBox, wireframe, flatShading,
                      overrideMaterial);
        if (showGeometry && elementCount > 0) {
            if (drawAsBox)
                drawBoxCase(transparentPass);
            else if (transparentPass)
                drawTransparentCase(context);
            else
                drawOpaqueCase();
        }
        // Polygon mode is global GL state; left as it was, it would carry over to the bodies drawn
        // next.
        if (wireframe)
            ZgPolygonMode(2);
    }
    // Axes belong to the opaque pass, so that they are not drawn a second time in the transparent
    // one. For a marked body the context must ask for them.
    if (axesMode != 0 && !transparentPass && (!marked || context.axesOfMarked))
        drawAxes(axesMode == 2);
    if (showBoundingBox && !transparentPass)
        drawBoundingBox();
}

void ZagBody::drawBoxCase(bool transparentPass)
{
    ZagMaterial* m = overrideMaterial ? overrideMaterial : mainMaterial;
    if (m) {
        // The box is drawn untextured, so transparency is worked out again without the textures. A
        // material that is transparent only through its texture can then count as opaque and move
        // its box to the other pass.
        m->texturesOn = false;
        m->transparent = m->computeTransparency();
    }
    bool drawIt = false;
    // A flat colour wins over the override material here, whereas the transparent and opaque cases
    // look at the override first. Its alpha is ignored: the box is drawn at 255 and only in the
    // opaque pass.
    if (!flatColorSet) {
        const bool t = m ? m->transparent : false;
        if (t == transparentPass) {
            applyIfNotCurrent(m);
            drawIt = true;
        }
    } else if (!transparentPass) {
        ZagSetFlatColor(flatColor & 0xFFFFFFu, 255);
        drawIt = true;
    }
    if (drawIt) {
        if (wireframe) {
            ZgLineWidth(1);
            drawWireBox(0.0f);
        } else {
            drawSolidBox();
        }
    }
    // The material may be shared with other elements, so textures and transparency are put back
    // even when nothing was drawn. The flag must be on again before computeTransparency runs.
    if (m) {
        m->texturesOn = true;
        m->transparent = m->computeTransparency();
    }
}

void ZagBody::drawTransparentCase(const ZagDrawContext& context)
{
    // For a marked body in the marked pass this case also draws the opaque elements, and an opaque
    // override no longer ends it.
    const bool markedAndPass = marked && context.markedPass;
    bool own = false;
    if (overrideMaterial) {
        if (!overrideMaterial->transparent && !markedAndPass)
            return;
        applyMaterialForPass(*overrideMaterial);
    } else if (!flatColorSet) {
        // Without override or flat colour the elements bring their own materials, which
        // drawElementList applies one by one.
        own = true;
    } else {
        if (alphaAfterOverride(flatColor) == 255u)
            return;
        ZagSetFlatColor(flatColor & 0xFFFFFFu, static_cast<unsigned char>(flatColor >> 24));
    }
    // Opaque elements go first, so that the transparent ones blend over them. Each list is sorted
    // by itself.
    if (markedAndPass) {
        depthSortElements(opaqueElements);
        drawElementList(opaqueElements, own, flatShading);
    }
    depthSortElements(transparentElements);
    drawElementList(transparentElements, own, flatShading);
}

void ZagBody::drawOpaqueCase()
{
    bool own = false;
    if (overrideMaterial) {
        // Drawn by drawTransparentCase instead.
        if (overrideMaterial->transparent)
            return;
        applyMaterialForPass(*overrideMaterial);
        // One material covers the whole body, so the split into lists does not matter and the
        // elements are taken directly.
        if (flatShading) {
            for (int i = 0; i < elementCount; ++i)
                elements[i]->drawFlat();
            return;
        }
    } else if (!flatColorSet) {
        if (flatShading) {
            if (ZagVertexArraysInUse) {
                // Passing true leaves out the transparent render elements, as opaqueElements does
                // in the other branch.
                drawArraysFlat(true);
            } else {
                for (int i = 0; i < opaqueElements.count(); ++i) {
                    applyIfNotCurrent(opaqueElements[i]->material);
                    opaqueElements[i]->drawFlat();
                }
            }
            return;
        }
        own = true;
    } else {
        if (alphaAfterOverride(flatColor) != 255u)
            return;
        ZagSetFlatColor(flatColor & 0xFFFFFFu, 255);
        if (flatShading) {
            for (int i = 0; i < elementCount; ++i)
                elements[i]->drawFlat();
            return;
        }
    }
    if (ZagVertexArraysInUse) {
        // With own materials, drawArrays skips transparent render elements; under an override or a
        // flat colour it draws all of them with the state set above.
        drawArrays(own);
        return;
    }
    for (int i = 0; i < opaqueElements.count(); ++i) {
        if (own)
            applyIfNotCurrent(opaqueElements[i]->material);
        opaqueElements[i]->drawSmooth();
    }
}

void ZagBody::drawLocal()
{
    // Draws this body alone, with a default context: no children, no callbacks and no scale. The
    // display flags are not cleared, unlike in drawTree.
    ZgPushMatrix();
    ZgMultMatrix(drawTransform.data());
    ZagDrawContext context;
    draw(context);
    ZgPopMatrix();
}

void ZagBody::drawBones(bool all, bool transparentWanted, const ZtDArray<ZagMaterial*>* palette, bool, bool wire,
                        bool, ZagMaterial* override)
{
    for (int i = 0; i < bones.count(); ++i) {
        ZagBone& bone = bones[i];
        // A bone is drawn in the one pass that matches its transparency; with all set, the pass
        // makes no difference. The two unnamed parameters have no effect on bones.
        if (!all && isBoneTransparent(bone) != transparentWanted)
            continue;
        if (wire)
            bone.drawOutline(palette, override);
        else
            bone.draw(palette, override);
    }
}

// ---------------------------------------------------------------------------------------
// Axes and boxes

void ZagBody::drawAxes(bool labels)
{
    if (!extentsValid)
        computeExtents();
    ZagMaterial* m[3] = {nullptr, nullptr, nullptr};
    // Missing entries stay null, and an arrow without a material is drawn with the state that is
    // current.
    if (axisMaterials)
        for (int i = 0; i < 3 && i < axisMaterials->count(); ++i)
            m[i] = (*axisMaterials)[i];
    if (id() == 0) {
        drawDefaultAxes(labels, m[0], m[1], m[2], 100.0f);
        return;
    }
    if (elementCount == 0) {
        drawDefaultAxes(labels, m[0], m[1], m[2], axisSize);
        return;
    }
    // The axis that gives the smallest value sets the length of all three arrows. With values 3, 6
    // and 4 and an axisSize of 100 they are (3 + 8) * 1 = 11 long; an axisSize of 50 halves that
    // to 5.5.
    const float e = std::min(axisValue(minX, maxX), std::min(axisValue(minY, maxY), axisValue(minZ, maxZ)));
    const float scale = axisSize / 100.0f;
    threeArrows(labels, m[0], m[1], m[2], (e + 8.0f) * scale, 0.1f * scale);
}

void ZagBody::drawDefaultAxes(bool labels, ZagMaterial* x, ZagMaterial* y, ZagMaterial* z, float size)
{
    const float scale = size / 100.0f;
    threeArrows(labels, x, y, z, 10.0f * scale, 0.15f * scale);
}

void ZagBody::drawBoundingBox()
{
    ZagSetFlatColor(boxColor & 0xFFFFFFu, 255);
    ZgLineWidth(1);
    drawWireBox(ZagBoundingBoxMargin);
}

void ZagBody::boxCorners(float margin, ZtPoint corners[8], ZtPoint normals[8])
{
    // A body with neither elements nor bones gets a cube from -2 to 2, without the margin, so that
    // its bounding box can still be seen.
    float lo[3] = {-2.0f, -2.0f, -2.0f};
    float hi[3] = {2.0f, 2.0f, 2.0f};
    if (hasGeometry(*this)) {
        if (!extentsValid)
            computeExtents();
        lo[0] = minX - margin;
        lo[1] = minY - margin;
        lo[2] = minZ - margin;
        hi[0] = maxX + margin;
        hi[1] = maxY + margin;
        hi[2] = maxZ + margin;
    }
    const ZtPoint centre((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the side: bit 0 for x, bit 1 for y, bit 2 for z, with 1 as the
        // maximum. Corner 5 is therefore (max x, min y, max z). The index tables in drawWireBox
        // depend on this numbering.
        corners[k] = ZtPoint((k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]);
        ZtPoint n(corners[k].x - centre.x, corners[k].y - centre.y, corners[k].z - centre.z);
        const float length = n.length();
        // Normals point from the centre out through the corner. A box without any size has no such
        // direction and keeps a zero normal, which avoids dividing by zero.
        if (length > 0.0f)
            n = ZtPoint(n.x / length, n.y / length, n.z / length);
        normals[k] = n;
    }
}

void ZagBody::drawWireBox(float margin)
{
    ZtPoint c[8];
    ZtPoint n[8];
    boxCorners(margin, c, n);
    auto vertex = [&](int k) {
        ZgNormal3f(n[k].x, n[k].y, n[k].z);
        ZgVertex3f(c[k].x, c[k].y, c[k].z);
    };
    // The loops run round the minimum z and maximum z faces. Neighbours in a loop differ in one
    // bit, so each step follows an edge and never a diagonal.
    static const int loops[2][4] = {{0, 1, 3, 2}, {7, 6, 4, 5}};
    for (const auto& loop : loops) {
        ZgBeginLineLoop();
        for (int k : loop)
            vertex(k);
        ZgEndLineLoop();
    }
    // The remaining four edges join corner k to k + 4, which makes twelve edges with each drawn
    // once.
    static const int strips[4][2] = {{0, 4}, {2, 6}, {3, 7}, {1, 5}};
    for (const auto& strip : strips) {
        ZgBeginLineStrip();
        vertex(strip[0]);
        vertex(strip[1]);
        ZgEndLineStrip();
    }
}

void ZagBody::drawSolidBox()
{
    if (!extentsValid)
        computeExtents();
    if (!hasGeometry(*this))
        return;
    const float x[2] = {minX, maxX};
    const float y[2] = {minY, maxY};
    const float z[2] = {minZ, maxZ};
    // Per face: the normal, then four corners as (x, y, z) choices, 0 minimum, 1 maximum.
    static const struct
    {
        float n[3];
        int c[4][3];
    } faces[6] = {
        {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {{0, 0, 1}, {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}}},
        {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {{1, 0, 0}, {{1, 1, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 0}}},
        {{0, 1, 0}, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}},
        {{0, -1, 0}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}},
    };
    // The corners of each face run counter-clockwise as seen from outside, in agreement with its
    // normal. Keep that order when editing the table, since face culling and two-sided lighting go
    // by it.
    for (const auto& f : faces) {
        ZgBeginPolygon();
        ZgNormal3fv(f.n);
        for (const auto& c : f.c)
            ZgVertex3f(x[c[0]], y[c[1]], z[c[2]]);
        ZgEndPolygon();
    }
}

// ---------------------------------------------------------------------------------------
// Element lists and vertex arrays

void ZagBody::depthSortElements(ZtDArray<Zag_BodyElement*>& list)
{
    const int n = list.count();
    if (n < 2)
        return;
    // The key is the eye-space depth of the centre of an element's box. The eye looks along
    // negative z, so ascending order means farthest first: -10 is drawn before -2, as blending
    // needs. The matrix must already be that of this body. The list is reordered in place.
    float m[16];
    ZgGetModelviewMatrix(m);
    ZtDArray<float> keys;
    keys.resize(n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const Zag_BodyElement* e = list[i];
        const float cx = (e->minX() + e->maxX()) / 2;
        const float cy = (e->minY() + e->maxY()) / 2;
        const float cz = (e->minZ() + e->maxZ()) / 2;
        // Row vector times the column-major matrix as OpenGL stores it.
        const float z = cx * m[2] + cy * m[6] + cz * m[10] + m[14];
        const float w = cx * m[3] + cy * m[7] + cz * m[11] + m[15];
        // For a matrix without projection w is 1 and the division changes nothing; at w = 0 the
        // bare z serves as the key.
        keys[i] = w != 0.0f ? z / w : z;
    }
    sortByKey(list, keys.items(), 0, n - 1);
}

void ZagBody::drawElementList(const ZtDArray<Zag_BodyElement*>& list, bool applyMaterials, bool flat)
{
    for (int i = 0; i < list.count(); ++i) {
        Zag_BodyElement* e = list[i];
        if (applyMaterials)
            applyIfNotCurrent(e->material);
        if (flat)
            e->drawFlat();
        else
            e->drawSmooth();
    }
}

void ZagBody::drawArraysFlat(bool opaqueOnly)
{
    if (vertices.count() == 0)
        return;
    // There are no positions to bind when no element has array vertices; the render elements then
    // have to draw without these pointers.
    const bool arrays = positionArray.count() > 0;
    if (arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positionArray.items());
        glNormalPointer(GL_FLOAT, 0, normalArray.count() > 0 ? normalArray.items() : nullptr);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoordArray.count() > 0 ? texCoordArray.items() : nullptr);
    }
    bool texEnabled = false;
    bool normalsEnabled = false;
    for (int i = 0; i < renderElementCount; ++i) {
        Zag_BodyRenderElement* r = renderElements[i];
        // Transparent elements are left for drawTransparentCase, which takes them from the sorted
        // list.
        if (opaqueOnly && r->transparent)
            continue;
        if (arrays) {
            clientTextureUnit0();
            // Texture coordinate arrays are switched per client texture unit, so unit 0 is
            // selected first. The flag holds the state after the latest element and tells the end
            // of the function whether anything is left to disable.
            if (r->isTextured()) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                texEnabled = true;
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                texEnabled = false;
            }
        }
        if (r->hasNormals()) {
            glEnableClientState(GL_NORMAL_ARRAY);
            normalsEnabled = true;
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            normalsEnabled = false;
        }
        r->drawFlat();
    }
    if (texEnabled) {
        clientTextureUnit0();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (normalsEnabled)
        glDisableClientState(GL_NORMAL_ARRAY);
    if (arrays) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void ZagBody::drawArrays(bool applyMaterials)
{
    if (vertices.count() == 0)
        return;
    // The pointers refer straight into the body's arrays, so those must not be resized before the
    // loop is over.
    const bool arrays = positionArray.count() > 0;
    if (arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positionArray.items());
        glNormalPointer(GL_FLOAT, 0, normalArray.count() > 0 ? normalArray.items() : nullptr);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoordArray.count() > 0 ? texCoordArray.items() : nullptr);
    }
    bool texEnabled = false;
    bool unitSelected = false;
    for (int i = 0; i < renderElementCount; ++i) {
        Zag_BodyRenderElement* r = renderElements[i];
        // Under an override or a flat colour applyMaterials is false and nothing is skipped, as
        // the whole body then shares one state.
        if (applyMaterials && r->transparent)
            continue;
        if (arrays) {
            if (r->isTextured()) {
                if (!unitSelected) {
                    clientTextureUnit0();
                    unitSelected = true;
                }
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                texEnabled = true;
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                texEnabled = false;
            }
        }
        r->drawSmooth(applyMaterials);
    }
    if (texEnabled) {
        clientTextureUnit0();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (arrays) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void ZagBody::applyMaterialForPass(ZagMaterial& material)
{
    if (ZagApplyOverrideMaterials) {
        applyIfNotCurrent(&material);
        return;
    }
    // With override materials switched off, only the diffuse colour is used, as an opaque flat
    // colour with red in the lowest byte. Red 1.0, green 0.5, blue 0 become 255, 127 and 0, packed
    // as 0x007FFF; fractions are cut off. A material without the diffuse attribute gives black.
    unsigned packed = 0;
    if (const auto* d = dynamic_cast<const Za_MatRGBAttr*>(material.findAttribute(Za_MatAttr::Diffuse))) {
        const unsigned r = static_cast<unsigned>(d->red * 255.0f);
        const unsigned g = static_cast<unsigned>(d->green * 255.0f);
        const unsigned b = static_cast<unsigned>(d->blue * 255.0f);
        packed = (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16;
    }
    ZagSetFlatColor(packed, 255);
}

// ---------------------------------------------------------------------------------------
// Material state

void ZagBody::setOverrideMaterial(ZagMaterial* material, bool alsoBones, bool skipCheck)
{
    // Setting the same material again does nothing, not even for the bones.
    if (material == overrideMaterial)
        return;
    ZagMaterial* old = overrideMaterial;
    overrideMaterial = material;
    if (alsoBones)
        for (int i = 0; i < bones.count(); ++i)
            bones[i].overrideMaterial = material;
    // With skipCheck the lists keep their old split, and the caller has to sort them. Without it
    // the material must not be null, as its transparency is read below; clearOverrideMaterial is
    // the way to remove one.
    if (skipCheck)
        return;
    // The split depends on the material in force, so the comparison is with the previous override
    // or, if there was none, with the body's own materials.
    const bool changed = old ? old->transparent != material->transparent
                             : material->transparent != hasTransparentMaterial();
    if (changed)
        sortDrawLists();
}

void ZagBody::clearOverrideMaterial(bool skipCheck)
{
    if (!overrideMaterial)
        return;
    // Must be worked out while overrideMaterial is still set. The bones lose their override below
    // whether or not it was set together with the body's.
    const bool changed = !skipCheck && hasTransparentMaterial() != overrideMaterial->transparent;
    overrideMaterial = nullptr;
    for (int i = 0; i < bones.count(); ++i)
        bones[i].overrideMaterial = nullptr;
    if (changed)
        sortDrawLists();
}

void ZagBody::useMaterials()
{
    // Returns to the elements' own materials. The sort is needed because isElementTransparent puts
    // every element in the opaque list while a flat colour is set.
    if (!flatColorSet)
        return;
    flatColorSet = false;
    for (int i = 0; i < bones.count(); ++i)
        bones[i].lit = true;
    sortDrawLists();
}

void ZagBody::setFlatColor(unsigned packed)
{
    // An override material stays in place and still comes first in the opaque and transparent
    // cases.
    flatColor = packed;
    flatColorSet = true;
    for (int i = 0; i < bones.count(); ++i) {
        bones[i].flatColor = packed;
        bones[i].lit = false;
    }
    sortDrawLists();
}
