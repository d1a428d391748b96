// Stencil shadow volumes of drawable bodies. A body's volume holds its polygons and strip
// triangles as faces with shared edges, grouped into connected pieces; an update pass
// finds, for one light, the lit faces, the silhouette edges and whether the near clipping
// plane reaches into each group's shadow; a draw pass emits the extruded silhouettes and
// the caps (points at infinity with w = 0). No stencil operation is set here: stencil,
// depth and colour state are the caller's. The volume points into its body's elements
// and vertices and is rebuilt whenever they change. Updating and drawing need a current
// OpenGL context with the modelview matrix of the body.
#ifndef ZAGSHADOWVOLUME_H
#define ZAGSHADOWVOLUME_H

#include <vector>

#include "ZaLight.h"
#include "ZtCoordSystem.h"

class ZagAnim;
class ZagBody;
class ZagShadowFace;
class ZagShadowScene;
class ZagVertex;

// The state of one shadow pass; the caller fills the flags and the frustum.
struct ZagShadowContext
{
    ZagShadowScene* scene = nullptr;          // placement and root animation; not owned
    const ZaLightPosAttr* light = nullptr;    // eye coordinates in the update pass; null when drawing
    const ZaLightPosAttr* bodyLight = nullptr;   // the current body's light position
    const Za_LightRGBAttr* lightColor = nullptr; // the light's diffuse colour; null: white
    const ZtCoordSystem* eyeToBody = nullptr; // inverse of the modelview matrix at the body
    bool drawSides = false;          // the extruded silhouette edges
    bool zPassGroups = false;        // true: closed groups the near plane does not cut; false: the others
    bool drawInfiniteCaps = false;   // faces projected to infinity
    bool drawNearCaps = false;       // faces at the object
    bool offsetDarkCap = false;      // unlit near-cap faces with a depth offset of -1
    bool showSilhouettes = false;    // each silhouette edge as a magenta line
    bool showVolumes = false;        // volumes drawn visibly, blended in the light colour
    bool skipLitFaces = false;       // lit faces contribute nothing
    float frustumLeft = 0, frustumRight = 0, frustumBottom = 0, frustumTop = 0, frustumNear = 0;

    // The scene walks (ZagShadowScene.cpp), from the scene's root animation at the
    // scene's placement in the current modelview matrix. update: every shadow-casting
    // body's volume for the light, in eye coordinates; draw: the volumes as updated.
    void update(const ZaLight& light);
    void draw();
    void processAnimation(ZagAnim* anim, const ZtCoordSystem& placement);
    void processBody(ZagAnim* anim, ZagBody* body);
};

struct ZagShadowEdge
{
    ZagShadowFace* face = nullptr;
    ZagShadowFace* neighbour = nullptr;   // null for a border edge
    ZagVertex* start = nullptr;
    ZagVertex* end = nullptr;
    bool silhouette = true;
};

class ZagShadowFace
{
public:
    // n . (Lx, Ly, Lz) - (n . P) Lw >= 0 for the body light L: n the stored normal and P
    // the first vertex, else the unnormalised Newell sum and the last vertex.
    bool facesLight(const ZagShadowContext& context) const;
    // Border edges and edges to a face of the other lit state.
    void updateSilhouettes();

    std::vector<ZagShadowEdge> edges;    // edge i from vertex i to vertex i + 1
    std::vector<ZagVertex*> vertices;    // not owned
    const float* normal = nullptr;       // the element's stored face normal (3 floats); null: deforming
    bool lit = false;
};

class ZagShadowGroup
{
public:
    // The light test of the faces that may have changed, the silhouettes when any did,
    // then the near-plane test, whose answer is stored and returned.
    bool update(bool lightMoved, ZagShadowContext& context);
    // Conservative: whether the near rectangle may reach into the shadow of the group's
    // bounding box; an open group answers true.
    bool nearPlaneInside(const ZagShadowContext& context) const;
    void draw(const ZagShadowContext& context) const;

    std::vector<ZagShadowFace*> faces;   // in flood-fill order
    bool rigid = true;                   // every face has a stored normal
    bool nearClipped = false;
    bool closed = true;                  // every edge has a neighbour
};

class ZagShadowVolume
{
public:
    // Light position (0, 0, 0, -1), so that the first update counts as a move.
    ZagShadowVolume();
    ZagShadowVolume(const ZagShadowVolume&) = delete;
    ZagShadowVolume& operator=(const ZagShadowVolume&) = delete;
    ~ZagShadowVolume();

    // A face per polygon and per strip triangle of the body, in element order.
    void addBodyFaces(ZagBody* body);
    // One edge per face vertex; an edge pairs with the first free opposite edge of another face.
    void buildEdges();
    // Connected pieces by a depth-first flood fill over the neighbours.
    void buildGroups();
    // The context light in body coordinates; a move of at least 0.001 in a component
    // retests every face. Sets the context's eyeToBody and bodyLight for the call.
    void update(ZagShadowContext& context);
    // The groups whose (closed and not nearClipped) equals the context's zPassGroups.
    void draw(ZagShadowContext& context);

    std::vector<ZagShadowGroup> groups;
    std::vector<ZagShadowFace> faces;
    ZaLightPosAttr lightPosition;
};

#endif
