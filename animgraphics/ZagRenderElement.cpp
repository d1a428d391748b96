#include "ZagRenderElement.h"

Zag_BodyRenderElement::~Zag_BodyRenderElement() {}

ZagAnimatedGeometry::~ZagAnimatedGeometry() {}
