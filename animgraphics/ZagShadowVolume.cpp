#include "ZagShadowVolume.h"

ZagShadowVolume::ZagShadowVolume() : lightPosition(0.0f, 0.0f, 0.0f, -1.0f) {}

ZagShadowVolume::~ZagShadowVolume() {}
