// Picking in OpenGL selection mode.
#include "ZagPicker.h"

#include <GL/gl.h>

#include "ZgGL.h"

namespace {

ZtDArray<ZagPickAnimBody> initialTable()
{
    ZtDArray<ZagPickAnimBody> t;
    t.resize(ZagPicker::initialSlots, ZagPickAnimBody());
    return t;
}

}  // namespace

float ZagPicker::pickWidth = 4.0f;
float ZagPicker::pickHeight = 4.0f;
// The front entry is the current one. Each node owns a small heap cell holding the pointer, not
// the ZagAnim itself.
ZtList<ZagAnim*> ZagPicker::drawStack;
ZtDArray<ZagPickAnimBody> ZagPicker::entries = initialTable();
ZtDArray<int> ZagPicker::hitFlags;
int ZagPicker::entryCount = 0;
int ZagPicker::hitCount = 0;
ZtCoordSystem ZagPicker::savedProjection;
int* ZagPicker::selectBuffer = nullptr;

void ZagPicker::pushDrawStack(ZagAnim* anim)
{
    drawStack.ZtDoubleLinkedList::prepend(new ZagAnim*(anim));
}

void ZagPicker::popDrawStack()
{
    // Frees only the cell made by pushDrawStack; the ZagAnim lives on.
    if (drawStack.count() > 0)
        delete static_cast<ZagAnim**>(drawStack.ZtDoubleLinkedList::remove(0));
}

// The returned index is what the drawing code must use as the OpenGL name, since end() looks
// entries up by name. The depth stays at the largest float until a hit replaces it.
int ZagPicker::addBody(ZagBody* body)
{
    if (entryCount >= entries.count())
        entries.resize(entries.count() + growth, ZagPickAnimBody());
    ZagPickAnimBody& e = entries[entryCount];
    e.anim = drawStack.count() > 0 ? *drawStack[0] : nullptr;
    e.body = body;
    e.depth = 3.4028235e38f;
    return entryCount++;
}

void ZagPicker::setPickRegion(float width, float height)
{
    pickWidth = width;
    pickHeight = height;
}

void ZagPicker::begin(float x, float y)
{
    ZgMatrixMode(1);
    ZgGetMatrix(savedProjection.data());
    delete[] selectBuffer;
    selectBuffer = new int[selectBufferSize]();
    // OpenGL requires the buffer to be set before selection mode is entered.
    glSelectBuffer(selectBufferSize, reinterpret_cast<GLuint*>(selectBuffer));
    glRenderMode(GL_SELECT);
    glInitNames();
    // Loading a name needs an entry on the name stack to replace.
    glPushName(~0u);   // ignored by end
    ZtCoordSystem identity;
    identity.setIdentity(1.0f);
    ZgLoadMatrix(identity.data());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Enlarges the pick region to fill the view. For an 800 wide viewport at 0, x = 600 and width
    // 4, the shift is (800 - 1200) / 4 = -100 and the scale 200, so the point's 0.5 lands on 0. y
    // counts from the viewport's bottom; a non-positive size leaves the whole view pickable.
    if (pickWidth > 0 && pickHeight > 0) {
        ZgTranslate((viewport[2] - 2 * (x - viewport[0])) / pickWidth,
                    (viewport[3] - 2 * (y - viewport[1])) / pickHeight, 0);
        ZgScale(viewport[2] / pickWidth, viewport[3] / pickHeight, 1);
    }
    ZgMultMatrix(savedProjection.data());
    ZgMatrixMode(0);
}

void ZagPicker::end()
{
    // Leaving selection mode yields the record count, so this must precede reading the buffer.
    const GLint records = glRenderMode(GL_RENDER);
    ZgMatrixMode(1);
    ZgLoadMatrix(savedProjection.data());
    ZgMatrixMode(0);

    entries.resize(entryCount, ZagPickAnimBody());
    hitFlags.resize(entries.count(), 0);
    for (int i = 0; i < hitFlags.count(); ++i)
        hitFlags[i] = 0;
    hitCount = 0;

    // On overflow OpenGL answers -1: only the complete records inside the buffer count.
    const GLuint* buffer = reinterpret_cast<const GLuint*>(selectBuffer);
    // A record is a name count, two depths and the names, so one with two names takes 5 entries.
    long at = 0;
    for (GLint r = 0; buffer && (records < 0 || r < records); ++r) {
        if (at + 3 > selectBufferSize)
            break;
        const GLuint names = buffer[at];
        // Testing names alone first keeps the sum in the second test small.
        if (names > static_cast<GLuint>(selectBufferSize) || at + 3 + names > selectBufferSize)
            break;
        // Scales the unsigned 32-bit minimum depth to 0..1: 2147483648 becomes 0.5.
        const float depth = static_cast<float>(buffer[at + 1]) * 2.3283064e-10f;
        for (GLuint k = 0; k < names; ++k) {
            const GLuint name = buffer[at + 3 + k];
            // -1 is the base name; a name outside the table is the application's own.
            if (name == ~0u || name >= static_cast<GLuint>(entryCount))
                continue;
            // Counts occurrences: a body named in two records adds 2 here, but hits() lists it
            // once.
            ++hitCount;
            hitFlags[name] = 1;
            entries[name].depth = depth;
        }
        at += 3 + names;
    }
    delete[] selectBuffer;
    selectBuffer = nullptr;
}

// Meaningful after end(), which sets the flags; the copies come in the order of addBody calls, not
// by depth.
ZtArray<ZagPickAnimBody> ZagPicker::hits()
{
    int n = 0;
    for (int i = 0; i < hitFlags.count() && i < entries.count(); ++i)
        n += hitFlags[i] ? 1 : 0;
    ZtArray<ZagPickAnimBody> out;
    out.setSize(n);
    int j = 0;
    for (int i = 0; i < hitFlags.count() && i < entries.count(); ++i)
        if (hitFlags[i])
            out[j++] = entries[i];
    return out;
}
