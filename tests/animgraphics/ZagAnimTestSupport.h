// Tiny models, mappings and motions for the animation tests.
#ifndef ZAGANIMTESTSUPPORT_H
#define ZAGANIMTESTSUPPORT_H

#include <memory>
#include <vector>

#include "ZaFixedVarMapping.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace zagtest {

// The reference body and one body per id (ids above 0) directly under it.
inline std::unique_ptr<ZagModel> makeModel(const std::vector<int>& ids)
{
    auto model = std::make_unique<ZagModel>();
    model->setUpDefaults();
    for (int id : ids)
        model->addChildBody(model->body(0), id);
    return model;
}

// Frames with these ids (in order), each holding vars zeros.
inline std::unique_ptr<ZaMotion> makeMotion(const std::vector<int>& ids, int vars = 2)
{
    auto motion = std::make_unique<ZaMotion>();
    for (int id : ids)
        motion->appendFrame(ZaFrame(id, vars));
    return motion;
}

// One empty body map per id, in order (repeats kept).
inline std::unique_ptr<ZaFixedVarMapping> makeMapping(const std::vector<int>& bodyMapIds)
{
    auto mapping = std::make_unique<ZaFixedVarMapping>();
    for (int id : bodyMapIds)
        mapping->bodyMaps.append(new ZaUnlockedBodyMap(id));
    return mapping;
}

inline std::vector<int> toVector(const ZtArray<int>& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.count(); ++i)
        v.push_back(a[i]);
    return v;
}

// The frame index as one position per frame number 1..frameIndexCount.
inline std::vector<int> expandedFrameIndex(const ZagAnim& a)
{
    std::vector<int> v;
    for (int n = 1; n <= a.frameIndexCount; ++n)
        v.push_back(a.indexedFramePosition(n));
    return v;
}

}  // namespace zagtest

#endif
