// The drawable body's draw lists, vertex arrays, render elements and texel transparency.
#include <memory>
#include <vector>

#include "ZagBody.h"
#include "ZagBodyUpdateContext.h"
#include "ZagRenderElement.h"
#include "ZagSliderGroup.h"
#include "ZgGL.h"
#include "ZgTexture.h"

// Sorts a body's elements into opaque and transparent lists and turns them into shared vertex
// arrays and render elements. sortDrawLists asks isElementTransparent about each element and then
// calls rebuildVertexArrays, which numbers the distinct vertices in a map, fills the arrays and
// groups polygons by material; bodies driven entirely by sliders take the path through
// buildAnimatedGeometry instead. markTransparentSubtrees carries the result up the tree for the
// drawing walk. computeTextureTransparency sets the texel flags that the sorting reads, so it has
// to run before it. While this switch is off, no arrays are built and the lists alone are kept.
bool ZagVertexArraysInUse = true;

namespace {

bool isTextured(const Zag_BodyElement& e)
{
    return e.elementType == Zag_BodyElement::TexturedPolygon || e.elementType == Zag_BodyElement::TexturedTMesh;
}

bool transparentTexels(const Zag_BodyElement& e)
{
    // The type tag decides the cast, so it must agree with the real class of the element.
    // Untextured elements have no texels to test.
    if (e.elementType == Zag_BodyElement::TexturedPolygon)
        return static_cast<const ZagTexturedPolygon&>(e).hasTransparentTexels;
    if (e.elementType == Zag_BodyElement::TexturedTMesh)
        return static_cast<const ZagTexturedTMesh&>(e).hasTransparentTexels;
    return false;
}

// Elements with array vertices and render elements of their own kind.
bool hasArrayVertices(const Zag_BodyElement& e)
{
    switch (e.elementType) {
    case Zag_BodyElement::Polygon:
    case Zag_BodyElement::TexturedPolygon:
    case Zag_BodyElement::TMesh:
    case Zag_BodyElement::TexturedTMesh:
        // A flexible vertex rules an element out; buildRenderElements then wraps it in a
        // ZagBasicRenderElement.
        return !e.hasFlexibleVertex();
    default:
        return false;
    }
}

int vertexCountOf(const Zag_BodyElement& e)
{
    // Only for elements that passed hasArrayVertices: whatever is not a polygon is cast to a mesh.
    if (e.elementType == Zag_BodyElement::Polygon || e.elementType == Zag_BodyElement::TexturedPolygon)
        return static_cast<const ZagPolygon&>(e).vertexCount;
    return static_cast<const ZagTMesh&>(e).vertexCount;
}

float alphaOf(const ZagMaterial& m)
{
    // The material's override value comes before its alpha attribute, unless noAlphaOverride is
    // set. Without either, the material counts as opaque.
    if (!m.noAlphaOverride)
        return m.alphaOverride;
    if (const auto* a = dynamic_cast<const Za_MatFAttr*>(m.findAttribute(Za_MatAttr::Alpha)))
        return a->value;
    return 1.0f;
}

} // namespace

// Draw lists

bool ZagBody::isElementTransparent(const Zag_BodyElement& e) const
{
    // The flat colour's own alpha is not looked at here; every element goes to the opaque list.
    if (flatColorSet)
        return false;
    const ZagMaterial* m = overrideMaterial ? overrideMaterial : e.material;
    if (!m || !m->transparent)
        return false;
    // A material marked transparent is not enough. With alpha 1 and a partly transparent texture,
    // an element that covers only solid texels is still opaque and is spared the depth sort.
    return alphaOf(*m) < 1.0f || (isTextured(e) && transparentTexels(e));
}

void ZagBody::sortDrawLists(ZagBodyUpdateContext& context)
{
    transparentElements.resize(0);
    opaqueElements.resize(0);
    // Both lists are made large enough for all elements and cut to t and o afterwards. Elements
    // keep their relative order, and the lists only point to them.
    transparentElements.resize(elementCount, nullptr);
    opaqueElements.resize(elementCount, nullptr);
    int t = 0;
    int o = 0;
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        if (isElementTransparent(*e))
            transparentElements[t++] = e;
        else
            opaqueElements[o++] = e;
    }
    transparentElements.resize(t);
    opaqueElements.resize(o);
    // The render elements are built from these two lists, so they have to follow each new split.
    rebuildVertexArrays(context);
}

void ZagBody::sortDrawLists()
{
    ZagBodyUpdateContext fresh;
    sortDrawLists(fresh);
}

bool ZagBody::markTransparentSubtrees(ZagBodyUpdateContext* context)
{
    // Depth first through an explicit stack, so that a deep chain of bodies never deepens
    // the call stack: each body's lists are sorted before its children's, its mark set
    // after theirs.
    struct Level
    {
        ZagBody* body;
        int next;
        bool child;   // some child's subtree is marked
    };
    std::vector<Level> stack;
    auto enter = [&](ZagBody* b) {
        // Without a context the lists are left alone and only the marks are renewed from them.
        if (context)
            b->sortDrawLists(*context);
        stack.push_back(Level{b, 0, false});
    };
    enter(this);
    for (;;) {
        Level& top = stack.back();
        if (top.next < top.body->children.count()) {
            // The index is advanced before enter, because enter can make the vector move its
            // storage and leave top dangling. For the same reason the loop starts over at once
            // with a new reference.
            ZagBody* child = top.body->children[top.next++];
            enter(child);
            continue;
        }
        ZagBody* b = top.body;
        // All children are finished by now, so top.child is complete. If A has the child B and
        // only B has a transparent element, B is marked first, passes true up to A's level, and A
        // is marked in turn. drawTree relies on this to reach B.
        b->hasTransparentSubtree = b->transparentElements.count() > 0 || top.child || b->hasTransparentBone();
        const bool marked = b->hasTransparentSubtree;
        stack.pop_back();
        if (stack.empty())
            return marked;
        if (marked)
            stack.back().child = true;
    }
}

void ZagBody::groupElementsByMaterial(ZagBodyUpdateContext& context)
{
    int i = 0;
    while (i < elementCount) {
        const ZagMaterial* m = elements[i]->material;
        int next = i + 1;
        // Pulls later elements of the same material forward by swapping. Materials A B A C B
        // become A A B C B in the first round and A A B B C in the second. Groups start in the
        // order in which the outer loop meets them; the elements swapped out of the way may change
        // their order.
        for (int k = i + 1; k < elementCount; ++k) {
            if (elements[k]->material != m)
                continue;
            Zag_BodyElement* found = elements[k];
            elements[k] = elements[next];
            elements[next] = found;
            ++next;
        }
        i = next;
    }
    // The new order reaches the render elements through the draw lists, which sortDrawLists fills
    // in element order.
    rebuildVertexArrays(context);
}

void ZagBody::updateDrawLists(ZagBodyUpdateContext& context)
{
    computeExtents();
    // With arrays in use the existing split is kept, so the lists must already be up to date;
    // otherwise they are sorted here.
    if (ZagVertexArraysInUse) {
        rebuildVertexArrays(context);
    } else {
        ZagBodyUpdateContext fresh;
        sortDrawLists(fresh);
    }
}

void ZagBody::updateDrawLists()
{
    ZagBodyUpdateContext fresh;
    updateDrawLists(fresh);
}

bool ZagBody::isBoneTransparent(const ZagBone& bone) const
{
    // Same precedence as in drawing: override material, then flat colour, then the bone's own
    // material. A bone without a material is opaque.
    if (overrideMaterial)
        return overrideMaterial->transparent;
    if (!flatColorSet)
        return bone.material && bone.material->transparent;
    return ((ZgApplyColorOverride(flatColor) >> 24) & 0xFFu) != 255u;
}

bool ZagBody::hasTransparentBone() const
{
    for (int i = 0; i < bones.count(); ++i)
        if (isBoneTransparent(bones[i]))
            return true;
    return false;
}

// Vertex arrays and render elements

void ZagBody::appendRenderElement(Zag_BodyRenderElement* element)
{
    // Slots beyond renderElementCount may be free from an earlier resize and are used up first.
    // The body owns the element from here on, and rebuildVertexArrays deletes it.
    if (renderElementCount >= renderElements.count())
        renderElements.resize(renderElementCount + 1, nullptr);
    renderElements[renderElementCount++] = element;
}

void ZagBody::rebuildVertexArrays(ZagBodyUpdateContext& context)
{
    // When the context answers true, the rebuild is left out and the old arrays and render
    // elements stay.
    if (!ZagVertexArraysInUse || context.request(this))
        return;
    positionArray.resize(0);
    normalArray.resize(0);
    texCoordArray.resize(0);
    // Runs over all slots, used or not; deleting the null ones does nothing.
    for (int i = 0; i < renderElements.count(); ++i)
        delete renderElements[i];
    renderElements.resize(0);
    renderElementCount = 0;
    if (elementCount == 0)
        return;
    buildAnimatedGeometry();
    // The single render element made there stands for the whole body, so the ordinary arrays are
    // not filled.
    if (animatedGeometry)
        return;
    ZagArrayVertexMap map;
    buildArrayVertexMap(elementCount, elements.items(), map);
    const int n = map.count();
    // Entry i of the map owns three positions, three normal components and two texture
    // coordinates. Entry 2 thus fills positions 6 to 8 and coordinates 4 and 5. The render
    // elements look up their indices in the same map, so the order must not change between filling
    // and building.
    positionArray.resize(3 * n, 0.0f);
    normalArray.resize(3 * n, 0.0f);
    texCoordArray.resize(2 * n, 0.0f);
    for (int i = 0; i < n; ++i) {
        const ZagArrayVertexKey& k = map.key(i);
        positionArray[3 * i] = k.vertex->x;
        positionArray[3 * i + 1] = k.vertex->y;
        positionArray[3 * i + 2] = k.vertex->z;
        for (int c = 0; c < 3; ++c)
            normalArray[3 * i + c] = k.normal[c];
        // Entries without coordinates keep 0, 0, so that all arrays stay the same length.
        if (k.hasCoords) {
            texCoordArray[2 * i] = k.s;
            texCoordArray[2 * i + 1] = k.t;
        }
    }
    // An element gives at most one render element, so this is room enough. The opaque ones are
    // added first and are therefore drawn first.
    renderElements.resize(elements.count(), nullptr);
    buildRenderElements(opaqueElements, false, map);
    buildRenderElements(transparentElements, true, map);
}

void ZagBody::buildArrayVertexMap(int count, Zag_BodyElement* const* list, ZagArrayVertexMap& out)
{
    for (int i = 0; i < count; ++i) {
        const Zag_BodyElement* e = list[i];
        if (!e || !hasArrayVertices(*e))
            continue;
        const int n = vertexCountOf(*e);
        for (int v = 0; v < n; ++v) {
            // Each corner is entered twice, with the key for smooth drawing and with the one made
            // for flat drawing, so that one set of arrays serves both. A corner without a vertex
            // gets no entry.
            ZagArrayVertexKey smooth = ZagArrayKey(*e, v, false);
            if (!smooth.vertex)
                continue;
            out.insert(smooth);
            out.insert(ZagArrayKey(*e, v, true));
        }
    }
}

void ZagBody::buildRenderElements(const ZtDArray<Zag_BodyElement*>& list, bool transparent,
                                  const ZagArrayVertexMap& map)
{
    std::vector<ZagPolygon*> polygons;
    ZagMaterial* polygonMaterial = nullptr;
    std::vector<ZagTexturedPolygon*> textured;
    ZagMaterial* texturedMaterial = nullptr;
    bool texturedFlag = false;

    // Adds the polygons gathered so far as one render element. The unique_ptr frees it should
    // build throw; release hands it to the body. A run in which no polygon has a material is
    // dropped.
    auto closePolygons = [&]() {
        if (!polygons.empty() && polygonMaterial) {
            auto r = std::make_unique<ZagPolyGroupRenderElement>(transparent);
            r->build(map, polygons);
            appendRenderElement(r.release());
        }
        polygons.clear();
        polygonMaterial = nullptr;
    };
    auto closeTextured = [&]() {
        if (!textured.empty() && texturedMaterial) {
            auto r = std::make_unique<ZagTPolyGroupRenderElement>(transparent);
            r->build(map, textured);
            appendRenderElement(r.release());
        }
        textured.clear();
        texturedMaterial = nullptr;
        texturedFlag = false;
    };

    for (int i = 0; i < list.count(); ++i) {
        Zag_BodyElement* e = list[i];
        if (!e)
            continue;
        if (!hasArrayVertices(*e)) {
            // Appended at once, while open polygon groups are still waiting. The order of the
            // render elements can therefore differ from that of the list.
            appendRenderElement(new ZagBasicRenderElement(e, transparent));
            continue;
        }
        switch (e->elementType) {
        case Zag_BodyElement::TMesh:
        case Zag_BodyElement::TexturedTMesh: {
            auto r = std::make_unique<ZagTMeshRenderElement>(static_cast<ZagTMesh*>(e), transparent);
            r->build(map);
            appendRenderElement(r.release());
            break;
        }
        case Zag_BodyElement::Polygon: {
            auto* p = static_cast<ZagPolygon*>(e);
            // A change of material closes the group: materials A, A, B give one group of two and
            // one of one. Meshes in between do not close it. Polygons without a material at the
            // start of a group join the first material that follows.
            if (polygonMaterial && p->material != polygonMaterial)
                closePolygons();
            if (!polygonMaterial)
                polygonMaterial = p->material;
            polygons.push_back(p);
            break;
        }
        case Zag_BodyElement::TexturedPolygon: {
            auto* p = static_cast<ZagTexturedPolygon*>(e);
            // Textured polygons are split by their texel flag as well, so that a group never mixes
            // the two kinds.
            if (texturedMaterial && (p->material != texturedMaterial || p->hasTransparentTexels != texturedFlag))
                closeTextured();
            if (!texturedMaterial) {
                texturedMaterial = p->material;
                texturedFlag = p->hasTransparentTexels;
            }
            textured.push_back(p);
            break;
        }
        default:
            break;
        }
    }
    closePolygons();
    closeTextured();
}

void ZagBody::buildAnimatedGeometry()
{
    delete animatedGeometry;
    animatedGeometry = nullptr;
    // Applies only if every vertex is a plain point moved by three sliders. Each return below
    // gives up the attempt, leaves animatedGeometry null and lets rebuildVertexArrays go on with
    // ordinary arrays.
    if (effectVertices.count() != vertices.count() || transparentElements.count() != 0)
        return;
    auto binding = std::make_unique<ZagAnimatedGeometry>();
    binding->firstSlider.resize(vertices.count(), -1);
    ZagSliderGroup* group = nullptr;
    static const ZtPoint axes[3] = {ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)};
    for (int i = 0; i < vertices.count(); ++i) {
        const ZagVertex* v = vertices[i];
        if (!v)
            continue;
        if (v->effects.count() != 3)
            return;
        int first = -1;
        for (int k = 0; k < 3; ++k) {
            if (v->effects[k]->type != 4)
                return;
            const auto* b = static_cast<const ZagVertexBlendEffect*>(v->effects[k]);
            // The three effects must move the vertex along x, y and z by one unit each, in that
            // order, and belong to the one group shared by the whole body.
            if (!b->sliderGroup || b->delta != axes[k])
                return;
            if (!group)
                group = b->sliderGroup;
            if (b->sliderGroup != group)
                return;
            if (k == 0)
                first = b->sliderIndex;
            else if (b->sliderIndex != first + k)
                return;
        }
        binding->firstSlider[i] = first;
    }
    if (!group)
        return;
    ZagMaterial* material = nullptr;
    std::vector<ZagPolygon*> polygons;
    for (int i = 0; i < opaqueElements.count(); ++i) {
        Zag_BodyElement* e = opaqueElements[i];
        // One render element with one material has to cover everything, so a mesh, a textured
        // polygon or a second material ends the attempt. Polygons without a material are accepted
        // as long as another one supplies it.
        if (e->elementType != Zag_BodyElement::Polygon)
            return;
        if (e->material) {
            if (material && e->material != material)
                return;
            material = e->material;
        }
        polygons.push_back(static_cast<ZagPolygon*>(e));
    }
    if (!material)
        return;
    // The element is given the addresses of the body's arrays, not of their contents, so the body
    // must outlive it.
    auto r = std::make_unique<ZagAnimatedGeoRenderElement>(material, &positionArray, &vertices);
    r->build(normalArray, polygons);
    renderElements.resize(0);
    renderElementCount = 0;
    appendRenderElement(r.release());
    binding->sliderGroup = group;
    animatedGeometry = binding.release();
}

// Texel transparency

void ZagTexturedPolygon::computeTexelTransparency(ZagTexelSumCache& cache)
{
    // False is the answer whenever the texels cannot be examined: no transparent texture, another
    // texture type or no pixels in memory.
    hasTransparentTexels = false;
    if (!material || !material->textureTransparent)
        return;
    ZgTexture* texture = material->enabledTexture();
    if (!texture || texture->textureType() != 0 || !texture->pixels)
        return;
    const ZgTexelSumTable& sums = ZagTexelSums(cache, *texture);
    // The smaller of the two counts, so that a polygon with too few texture coordinates is not
    // read past their end.
    const int n = vertexCount < texCoords.count() ? vertexCount : texCoords.count();
    hasTransparentTexels = ZagCoversTransparentTexels(texture, texCoords.items(), n, sums);
}

void ZagBody::computeTextureTransparency(ZagTexelSumCache& cache, const ZtDArray<ZagSliderGroup*>* groups)
{
    ZtDArray<Zag_BodyElement*> marked;
    // Taken before the loop, so that triangles copied in on the way are not visited themselves.
    const int original = elementCount;
    for (int i = 0; i < original; ++i) {
        Zag_BodyElement* e = elements[i];
        if (e->elementType == Zag_BodyElement::TexturedPolygon) {
            static_cast<ZagTexturedPolygon*>(e)->computeTexelTransparency(cache);
            continue;
        }
        if (e->elementType != Zag_BodyElement::TexturedTMesh)
            continue;
        auto* mesh = static_cast<ZagTexturedTMesh*>(e);
        if (!mesh->material || !mesh->material->textureTransparent) {
            mesh->hasTransparentTexels = false;
            continue;
        }
        // The mesh is tested triangle by triangle. If all agree, it stays whole and takes their
        // answer; with 3 of 10 transparent it is replaced by ten separate polygons, so that only
        // those which need it are depth sorted.
        ZtDArray<ZagTexturedPolygon*> triangles;
        mesh->toTexturedPolygons(triangles);
        int transparent = 0;
        for (int k = 0; k < triangles.count(); ++k) {
            triangles[k]->computeTexelTransparency(cache);
            if (triangles[k]->hasTransparentTexels)
                ++transparent;
        }
        if (transparent == 0) {
            mesh->hasTransparentTexels = false;
        } else if (transparent == triangles.count()) {
            mesh->hasTransparentTexels = true;
        } else {
            marked.append(mesh);
            for (int k = 0; k < triangles.count(); ++k)
                copyElement(*triangles[k], id(), parentId(), groups);
        }
        // The triangles were made for the test and belong to this loop; the body received copies.
        for (int k = 0; k < triangles.count(); ++k)
            delete triangles[k];
    }
    if (marked.count() == 0)
        return;
    // Removal waits until the loop above is done, as taking elements out earlier would shift the
    // indices it runs on.
    for (int i = 0; i < marked.count(); ++i)
        removeElement(marked[i]);
    // Reached only when a mesh was split up. The copied triangles have to be adopted before
    // welding can join their corners, and unused vertices are cleared last, once the old meshes
    // are gone. Normals are computed from the final set.
    adoptNewVertices();
    weldVertices();
    removeUnusedVertices();
    if (vertices.count() > 0)
        computeNormals();
}
