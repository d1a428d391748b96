// The drawable side of the camera: the camera bodies below a pose body and the camera's
// optical values (film back, focal length, image offset and scale) read from and written
// into a motion frame through the translation channels of those bodies. The camera model
// operations themselves are members of ZagModel (ZagCamera.cpp).
#ifndef ZAGCAMERA_H
#define ZAGCAMERA_H

#include "ZaTransformValueSetter.h"

class ZaFixedVarMapping;
class ZaFrame;
class ZaMapping;
class ZagBody;

// 65284: red 4, green 255, blue 0 (red in the low byte).
int ZagDefaultCameraColor();
bool ZagIsDefaultCameraMapping(const ZaFixedVarMapping* mapping);
bool ZagIsCameraMapping(const ZaMapping* mapping);

// The camera bodies of one pose body; not owned. The image bodies are null when only
// the basic set was asked for.
struct ZagCameraBodies
{
    ZagBody* pose = nullptr;
    ZagBody* filmBack = nullptr;
    ZagBody* focalLength = nullptr;
    ZagBody* imageOffset = nullptr;
    ZagBody* imageScale = nullptr;
};

// The first child of body, in child order, named name; null when none.
ZagBody* ZagFindChildBodyByName(const ZagBody* body, const char* name);
// The camera bodies among pose's children, named with the prefix and suffix around
// "CameraPose" in pose's name; withImage asks for the image offset and scale too. out is
// filled only when the answer is true.
bool ZagFindCameraBodies(ZagBody* pose, bool withImage, ZagCameraBodies& out);
// The full set or the basic set is there.
bool ZagHasCameraBodies(ZagBody* pose);

// Value records of the camera operations.
struct ZagFilmBack
{
    float aspect = 0.0f;     // width / height
    float diagonal = 0.0f;
};
struct ZagFocalLength
{
    float value = 0.0f;
};
struct ZagCameraImage
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// The seven channel setters of a camera below a pose body, with the mapping's fixed set.
// All are empty when pose has no camera bodies; the image ones without the full set.
class ZagCameraSetters
{
public:
    ZagCameraSetters(ZagBody* pose, const ZaFixedVarMapping& mapping);

    // Reads answer false, leaving the record as it was, when a needed channel is missing
    // or the value is 0 (readImage: when none of its four channels exists; it still sets
    // the defaults 1, 1, 0, 0 then).
    bool readFilmBack(ZagFilmBack& out, const ZaFrame& frame) const;
    bool readFocalLength(ZagFocalLength& out, const ZaFrame& frame) const;
    bool readImage(ZagCameraImage& out, const ZaFrame& frame) const;
    // Writes leave fixed variables alone; false when a needed channel is missing.
    bool writeFilmBack(ZaFrame& frame, const ZagFilmBack& in) const;
    bool writeFocalLength(ZaFrame& frame, const ZagFocalLength& in) const;
    void writeImage(ZaFrame& frame, const ZagCameraImage& in) const;

    ZaTransformValueSetter filmBackWidth;
    ZaTransformValueSetter filmBackHeight;
    ZaTransformValueSetter focalLength;
    ZaTransformValueSetter imageOffsetX;
    ZaTransformValueSetter imageOffsetY;
    ZaTransformValueSetter imageScaleX;
    ZaTransformValueSetter imageScaleY;
};

#endif
