// The drawable light: a model light (id, on/off, typed attributes) that issues itself to
// one OpenGL light, its colours scaled by an intensity.
#ifndef ZAGLIGHT_H
#define ZAGLIGHT_H

#include "ZaLight.h"

class ZagLight : public ZaLight
{
public:
    ZagLight();   // id 0, off, no attributes, no OpenGL light yet, intensity 1
    // The model light's id, flags and a copy of every attribute, whatever its kind.
    explicit ZagLight(const ZaLight& light);
    // The same, plus the OpenGL light and the intensity.
    ZagLight(const ZagLight& other);
    ZagLight& operator=(const ZagLight&) = delete;
    ~ZagLight() override;

    // A light that is on issues its attributes in list order to GL_LIGHT0 + index (0..7)
    // and enables it; one that is off issues nothing. An index or an attribute kind
    // outside 0..7 aborts. Needs the current OpenGL context.
    void apply(int index);

    void setIntensity(float k) { intensity = k; }

    int glLight;       // GL_LIGHT0 + index of the last apply; -1 before
    float intensity;   // multiplies the red, green and blue of the colours

private:
    void copyModelLight(const ZaLight& light);
};

#endif
