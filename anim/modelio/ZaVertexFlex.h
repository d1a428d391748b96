// Vertex flexing: the grid that finds vertices of different bodies at one place and the
// graph of neighbouring places along a body's edges (ZaModel::flexVertices,
// ZaModel::flexFromNeighbours and ZaBody::flexFromNeighbours, ZaVertexFlex.cpp).
//
// Places are cells of the flexing tolerance's size: a coordinate c falls into cell
// (c / tolerance + 0.5) truncated toward zero, so the cell around 0 is twice as wide as
// the others. Grids and graphs hold the model's vertices without owning them.
#ifndef ZAVERTEXFLEX_H
#define ZAVERTEXFLEX_H

#include <map>
#include <set>
#include <vector>

#include "ZaModelUtil.h"
#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtPoint.h"

class ZaBody;
class ZaModel;

// The tolerance the last flexing operation stored; 0.001 before any.
float ZaFlexingTolerance();

// The cell of a position. False (key unchanged) when a coordinate's cell is not a number
// or lies outside the range of int.
bool ZaGridCellOf(ZaGridCellKey& key, const ZtPoint& p, float tolerance);

// One vertex of a body in the grid: its place, at first the vertex's world position.
struct ZaVertexRef
{
    ZaVertex* vertex;
    int bodyId;
    ZtPoint position;
};

class ZaVertexGrid
{
public:
    typedef std::map<int, std::vector<ZaVertexRef>> Cell;   // by body id, ascending
    typedef std::map<ZaGridCellKey, Cell, ZaGridCellKeyLess> Cells;

    explicit ZaVertexGrid(float tolerance) : tolerance_(tolerance) {}

    // The vertices of the body and its descendants (polygons, textured polygons, meshes,
    // textured meshes in the model's order) at their world positions.
    void addBodyTree(ZaModel& model, const ZaBody* body);
    // References in vertex order under the cells of the positions moved by world; a
    // position without a cell is left out.
    void addVertices(ZtArray<ZaVertex>& vertices, int bodyId, const ZtCoordSystem& world);

    // One snapping pass: every reference of a neighbouring cell (the seven offsets of 0 and
    // 1 above a cell) within the tolerance of a reference takes its place. The number of
    // such pairs.
    int snapPass();
    // Every reference filed again under the cell of its place.
    void refile();

    const Cells& cells() const { return cells_; }
    Cells& cells() { return cells_; }
    bool isEmpty() const { return cells_.empty(); }

private:
    void add(const ZaVertexRef& ref);

    float tolerance_;
    Cells cells_;
};

class ZaVertexGraph
{
public:
    struct Node
    {
        bool flexible = false;
        std::vector<ZaVertex*> vertices;   // one vertex may be listed more than once
        std::set<ZaGridCellKey, ZaGridCellKeyLess> neighbours;   // may hold the node's own key
    };
    typedef std::map<ZaGridCellKey, Node, ZaGridCellKeyLess> Nodes;

    explicit ZaVertexGraph(float tolerance) : tolerance_(tolerance) {}

    // Links the cells of every edge, the closing edge included. A vertex without a cell is
    // not listed and links nothing.
    void addPolygon(ZtArray<ZaVertex>& vertices);
    // Links the cells of every triangle of the strip (flags: the per-vertex swap flags; a
    // missing flag counts as 0). Fewer than three vertices add nothing.
    void addTriangleStrip(ZtArray<ZaVertex>& vertices, const ZtArray<int>& flags);

    const Nodes& nodes() const { return nodes_; }
    Nodes& nodes() { return nodes_; }

private:
    // The vertex's cell, its node created when missing; false without a cell.
    bool cellOf(ZaGridCellKey& key, const ZaVertex& v);
    void link(const ZaGridCellKey& a, const ZaGridCellKey& b);

    float tolerance_;
    Nodes nodes_;
};

#endif
