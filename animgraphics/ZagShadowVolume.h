// The shadow-volume data of a drawable body: the light it was built for. Owned by the body.
#ifndef ZAGSHADOWVOLUME_H
#define ZAGSHADOWVOLUME_H

#include "ZaLight.h"

class ZagShadowVolume
{
public:
    ZagShadowVolume();
    ZagShadowVolume(const ZagShadowVolume&) = delete;
    ZagShadowVolume& operator=(const ZagShadowVolume&) = delete;
    ~ZagShadowVolume();

    ZaLightPosAttr lightPosition;   // (0, 0, 0, -1) by default
};

#endif
