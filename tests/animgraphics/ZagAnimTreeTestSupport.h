// Helpers of the animation-tree tests: small drawable models, motions with chosen frame
// ids, and a drawable that draws nothing.
#ifndef ZAGANIMTREETESTSUPPORT_H
#define ZAGANIMTREETESTSUPPORT_H

#include <initializer_list>
#include <memory>
#include <utility>

#include "ZaFrame.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagDrawable.h"
#include "ZagModel.h"

namespace zagtree {

// A model with its reference body and the bodies given as (id, parent id), in order.
inline std::unique_ptr<ZagModel> makeModel(std::initializer_list<std::pair<int, int>> bodies)
{
    auto model = std::make_unique<ZagModel>();
    model->setUpDefaults();
    for (const auto& b : bodies)
        model->addChildBody(model->body(b.second), b.first);
    return model;
}

// Frames with the given ids, each with count zero values.
inline std::unique_ptr<ZaMotion> makeMotion(std::initializer_list<int> ids, int count = 1)
{
    auto motion = std::make_unique<ZaMotion>();
    for (int id : ids)
        motion->appendFrame(ZaFrame(id, count));
    return motion;
}

// Frames first..last.
inline std::unique_ptr<ZaMotion> makeRange(int first, int last, int count = 1)
{
    auto motion = std::make_unique<ZaMotion>();
    for (int id = first; id <= last; ++id)
        motion->appendFrame(ZaFrame(id, count));
    return motion;
}

struct TestDrawable : ZagDrawable
{
    explicit TestDrawable(const char* n = nullptr) { name = n; }
    void draw(bool) override {}
};

}  // namespace zagtree

#endif
