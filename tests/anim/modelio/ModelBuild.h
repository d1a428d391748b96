// Small hand-built models for the model-utility tests.
#ifndef MODELBUILD_H
#define MODELBUILD_H

#include <initializer_list>

#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtPoint.h"

// A local transform: a rotation about z by angle (radians), then the translation.
inline ZtCoordSystem placement(const ZtPoint& t, float angleZ = 0.0f)
{
    ZtCoordSystem m;
    if (angleZ != 0.0f)
        m.setRotationZ(angleZ);
    m.setTranslation(t);
    return m;
}

inline ZaBody* addBody(ZaModel& model, int id, int parent, const char* name, const ZtPoint& t = ZtPoint(0, 0, 0),
                       float angleZ = 0.0f)
{
    return model.createBody(id, parent, name, placement(t, angleZ));
}

// A model with the reference body only.
inline void startModel(ZaModel& model) { model.addReferenceBody(); }

inline ZtArray<ZaVertex> verticesOf(std::initializer_list<ZtPoint> points)
{
    ZtArray<ZaVertex> v;
    v.setSize(static_cast<int>(points.size()));
    int i = 0;
    for (const ZtPoint& p : points)
        v[i++] = ZaVertex(p);
    return v;
}

inline ZaPolygon* addPolygon(ZaModel& model, int bodyId, std::initializer_list<ZtPoint> points, int materialId = 0)
{
    ZaPolygon p;
    p.bodyId = bodyId;
    p.materialId = materialId;
    p.setVertices(verticesOf(points));
    return model.addPolygon(bodyId, p);
}

// A body map driving the DOF codes (1 tx .. 6 rz) listed with the variables listed
// (0: locked), the other DOFs locked.
inline void addBodyMap(ZaMapping& mapping, int bodyId, std::initializer_list<std::pair<int, int>> driven)
{
    int ids[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& d : driven)
        ids[d.first - 1] = d.second;
    ZtList<int> codes, vars;
    for (int c = 1; c <= 6; ++c) {
        codes.append(c);
        vars.append(ids[c - 1]);
    }
    mapping.addBodyMap(ZaUnlockedBodyMap(bodyId, codes, vars));
}

#endif
