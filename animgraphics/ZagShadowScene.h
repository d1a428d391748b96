// The scene a shadow pass walks, supplied by the embedding application: a placement and
// a root animation.
#ifndef ZAGSHADOWSCENE_H
#define ZAGSHADOWSCENE_H

#include "ZtCoordSystem.h"

class ZagAnim;

class ZagShadowScene
{
public:
    virtual ~ZagShadowScene() {}
    // The scene's transform, applied as an animation's placement is.
    virtual const ZtCoordSystem& placement() const = 0;
    // Null: nothing is walked.
    virtual ZagAnim* rootAnimation() const = 0;
};

#endif
