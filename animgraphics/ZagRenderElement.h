// The render elements of a drawable body and its per-vertex slider binding; both are
// owned by the body and deleted through these bases.
#ifndef ZAGRENDERELEMENT_H
#define ZAGRENDERELEMENT_H

class Zag_BodyRenderElement
{
public:
    Zag_BodyRenderElement() {}
    Zag_BodyRenderElement(const Zag_BodyRenderElement&) = delete;
    Zag_BodyRenderElement& operator=(const Zag_BodyRenderElement&) = delete;
    virtual ~Zag_BodyRenderElement();
};

class ZagAnimatedGeometry
{
public:
    ZagAnimatedGeometry() {}
    ZagAnimatedGeometry(const ZagAnimatedGeometry&) = delete;
    ZagAnimatedGeometry& operator=(const ZagAnimatedGeometry&) = delete;
    virtual ~ZagAnimatedGeometry();
};

#endif
