// Baking the pose of a frame into the rest geometry of a drawable model.
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"

// Poses the bodies through a temporary animation and stores the result as their rest positions;
// the second method then applies the same frame to the local transforms, after the vertices are
// baked.
void ZagModel::bakePose(const ZaMapping& mapping, const ZaFrame& frame)
{
    ZaFixedVarMapping copy(mapping);
    ZaMotion motion;
    motion.appendFrame(frame);
    {
        // The animation holds the addresses of copy and motion, so both are declared outside its
        // block.
        ZagAnim anim;
        anim.setModel(this);
        anim.setMapping(&copy);
        anim.setMotion(&motion);
        anim.updateBodies(motion.frames.count() > 0 ? motion.frames[0] : nullptr);
        for (int i = 1; i < bodies.count(); ++i)
            if (bodies[i])
                bodies[i]->storeRestPositions();
    }
}

void ZagModel::bakePoseAndTransforms(const ZaMapping& mapping, const ZaFrame& frame)
{
    bakePose(mapping, frame);
    if (bodies.count() > 0 && bodies[0])
        bodies[0]->applyFrameToTransforms(mapping, frame);
}
