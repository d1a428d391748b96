// Helpers of the material tests: small image files written on the spot and model-data
// materials built in one expression.
#ifndef ZAGMATERIALTESTSUPPORT_H
#define ZAGMATERIALTESTSUPPORT_H

#include <fstream>
#include <string>
#include <vector>

#include "ZaModelData.h"
#include "graphics/ZgImageTestSupport.h"

namespace zagtest {

// A w x h PNG, every texel (r, g, b) with the given alpha; alpha 255 writes RGB only.
inline bool writeImage(const std::string& path, int w, int h, int r, int g, int b, int alpha = 255)
{
    std::vector<int> samples;
    for (int i = 0; i < w * h; ++i) {
        samples.push_back(r);
        samples.push_back(g);
        samples.push_back(b);
        if (alpha != 255)
            samples.push_back(alpha);
    }
    return zgtest::writeMagickImage(path, w, h, alpha != 255 ? "RGBA" : "RGB", samples);
}

inline ZaMDTexture textureEntry(const std::string& image, int unit = -1, const char* alpha = nullptr)
{
    ZaMDTexture t;
    t.name = image.c_str();
    t.alphaOverrideImage = alpha;
    t.unit = unit;
    return t;
}

}  // namespace zagtest

#endif
