#include "ZagModel.h"

#include "ZagBody.h"

ZagModel::~ZagModel()
{
    for (int i = 0; i < bodies.count(); ++i)
        delete bodies[i];
    bodies.resize(0);
    validityTag = 0;
}

ZagBody* ZagModel::body(int id) const
{
    if (id < 0 || id >= bodies.count())
        return nullptr;
    return bodies[id];
}
