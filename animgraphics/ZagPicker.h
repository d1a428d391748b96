// The process's picker. Between begin and end the application draws its animations as
// usual in OpenGL selection mode; every body the body walk draws is registered in the
// pick table and loads its table index as its name; end marks the hit entries with their
// depth. Picking is in progress exactly while a selection buffer is held. Everything is
// process-wide; a current OpenGL context is needed for begin and end.
#ifndef ZAGPICKER_H
#define ZAGPICKER_H

#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"

class ZagAnim;
class ZagBody;

// One pick-table entry; the depth is the largest float until hit.
struct ZagPickAnimBody
{
    ZagAnim* anim = nullptr;
    ZagBody* body = nullptr;
    float depth = 3.4028235e38f;
};

class ZagPicker
{
public:
    static bool inProgress() { return selectBuffer != nullptr; }
    // Registers the body drawn while picking under the animation on top of the draw stack
    // (null when none or a null entry) and answers the name it loads.
    static int addBody(ZagBody* body);

    // Starts picking around window point (x, y), in pixels from the bottom left.
    static void begin(float x, float y);
    // Ends picking: the hit entries flagged, with the nearest depth of the last record
    // naming them, in [0, 1).
    static void end();
    // Exactly the hit entries, in table order.
    static ZtArray<ZagPickAnimBody> hits();
    static void setPickRegion(float width, float height);

    // The draw stack, innermost first: drawAt pushes the animation, or a null entry while
    // an animation draws its own drawables.
    static void pushDrawStack(ZagAnim* anim);
    static void popDrawStack();

    static const int selectBufferSize = 50000;   // ints
    static const int initialSlots = 250;
    static const int growth = 25;

    static float pickWidth, pickHeight;          // pixels; 4 x 4
    static ZtList<ZagAnim*> drawStack;
    static ZtDArray<ZagPickAnimBody> entries;    // its size is the usable slots
    static ZtDArray<int> hitFlags;               // after end: 1 hit, 0 not
    static int entryCount;                       // bodies registered so far; never set back
    static int hitCount;                         // names found by the last end
    static ZtCoordSystem savedProjection;
    static int* selectBuffer;                    // null while idle
};

#endif
