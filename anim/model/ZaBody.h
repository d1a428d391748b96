// Bodies of a character model: the body interface ZaGenericBody, its plain implementation
// ZaBodyObj and the model body ZaBody with the lists of its elements; the body record X
// of the record-form model file and a text dump. Body 0 is the root
// ("ReferenceSystemZero", parent id -1).
#ifndef ZABODY_H
#define ZABODY_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaBone;
class ZaFixedVarMapping;
class ZaFlexiblePolygon;
class ZaLine;
class ZaPolygon;
class ZaTexturedPolygon;
class ZaTexturedTMesh;
class ZaTMesh;
class ZaVertex;

// The largest body id that a file or a conversion may give a body; larger ids (and ids
// below 0) are refused before they index or size the body array.
const int ZaMaxBodyId = 1000000;

class ZaGenericBody
{
public:
    virtual ~ZaGenericBody();
    virtual const ZtStr& name() const = 0;
    virtual int parentId() const = 0;
    virtual int id() const = 0;
    virtual ZaGenericBody* parent() const = 0;
    virtual int childCount() const = 0;
    // No range test: i below childCount().
    virtual ZaGenericBody* child(int i) const = 0;
    // The transformation relative to the parent.
    virtual void localTransform(ZtCoordSystem& out) const = 0;
    virtual float scale() const { return 1.0f; }
};

class ZaBodyObj : public ZaGenericBody
{
public:
    ZaBodyObj();
    // id, parent id, name, transform and scale; no parent, no children.
    ZaBodyObj(const ZaBodyObj& other);
    ZaBodyObj& operator=(const ZaBodyObj&) = delete;
    ~ZaBodyObj() override = default;

    bool isValid() const { return check_.isValid(); }

    const ZtStr& name() const override { return m_name; }
    int parentId() const override { return m_parentId; }
    int id() const override { return m_id; }
    ZaBodyObj* parent() const override { return m_parent; }
    int childCount() const override { return m_children.count(); }
    ZaBodyObj* child(int i) const override { return m_children[i]; }
    void localTransform(ZtCoordSystem& out) const override { out.set(m_transform); }
    float scale() const override { return m_scale; }

    // Sets the id and the parent id of every child.
    void setId(int id);
    // parent id, id (through setId), name and transform of the other body.
    void assignFrom(const ZaGenericBody& other);
    // Removes the first occurrence; the body is not deleted.
    void removeChild(const ZaBodyObj* body);
    void addChild(ZaBodyObj* body) { m_children.append(body); }
    bool isDescendantOf(const ZaGenericBody* other) const;

    void printOn(std::ostream& out) const;
    // Record X. read starts after the letter's line (the file reader skips it): name line,
    // id, its line and the parent-name line skipped to their ends, parent id, then twelve
    // numbers for the first three columns of the four transform rows.
    void read(std::istream& in);
    void write(std::ostream& out) const;

private:
    ZtCheckWord<10005266> check_;

public:
    int m_id;
    int m_parentId;
    ZtStr m_name;
    ZtCoordSystem m_transform;
    float m_scale;
    ZaBodyObj* m_parent;                 // not owned
    ZtDArray<ZaBodyObj*> m_children;     // the array is owned, the children are not
};

// One element list of a body: the vector may run ahead of the used count; it grows by the
// list's step. The body does not own the elements.
template <class T>
class ZaBodyElementList
{
public:
    explicit ZaBodyElementList(int step) : count_(0), step_(step) {}

    int count() const { return count_; }
    T* operator[](int i) const { return slots_[static_cast<size_t>(i)]; }
    int length() const { return static_cast<int>(slots_.size()); }
    const std::vector<T*>& slots() const { return slots_; }

    void add(T* element)
    {
        if (count_ >= length())
            slots_.resize(slots_.size() + static_cast<size_t>(step_), nullptr);
        slots_[static_cast<size_t>(count_++)] = element;
    }
    void append(const std::vector<T*>& elements)
    {
        const int n = static_cast<int>(elements.size());
        if (length() < count_ + n) {
            const int missing = count_ + n - length();
            const int steps = (missing + step_ - 1) / step_;
            slots_.resize(slots_.size() + static_cast<size_t>(steps) * static_cast<size_t>(step_), nullptr);
        }
        for (T* e : elements)
            slots_[static_cast<size_t>(count_++)] = e;
    }
    void set(const std::vector<T*>& elements)
    {
        slots_ = elements;
        count_ = static_cast<int>(slots_.size());
    }
    void clear()
    {
        slots_.clear();
        count_ = 0;
    }
    void trim() { slots_.resize(static_cast<size_t>(count_), nullptr); }
    // The last entry moves into the index.
    void removeAt(int index)
    {
        trim();
        slots_[static_cast<size_t>(index)] = slots_.back();
        slots_.pop_back();
        count_ = static_cast<int>(slots_.size());
    }
    bool remove(const T* element)
    {
        for (int i = 0; i < count_; ++i)
            if (slots_[static_cast<size_t>(i)] == element) {
                removeAt(i);
                return true;
            }
        return false;
    }

private:
    std::vector<T*> slots_;
    int count_;
    int step_;
};

class ZaBody : public ZaBodyObj
{
public:
    ZaBody();
    // The body part only: no parent, no children, no elements.
    ZaBody(const ZaBodyObj& other);
    ZaBody(const ZaBody& other);
    ~ZaBody() override;

    ZaBody* parent() const override { return static_cast<ZaBody*>(m_parent); }

    // ZaBodyObj::setId, then every element takes the new body id (meshes also move their
    // flex2 effects from the old id).
    void setId(int id);

    void addPolygon(ZaPolygon* p) { polygons_.add(p); }
    void addFlexiblePolygon(ZaFlexiblePolygon* p) { flexiblePolygons_.add(p); }
    void addTexturedPolygon(ZaTexturedPolygon* p) { texturedPolygons_.add(p); }
    void addTMesh(ZaTMesh* m) { tMeshes_.add(m); }
    void addTexturedTMesh(ZaTexturedTMesh* m) { texturedTMeshes_.add(m); }
    void addLine(ZaLine* l) { lines_.add(l); }
    void addBone(ZaBone* b) { bones_.add(b); }

    void appendPolygons(const std::vector<ZaPolygon*>& v) { polygons_.append(v); }
    void appendTexturedPolygons(const std::vector<ZaTexturedPolygon*>& v) { texturedPolygons_.append(v); }
    void appendTMeshes(const std::vector<ZaTMesh*>& v) { tMeshes_.append(v); }
    void appendTexturedTMeshes(const std::vector<ZaTexturedTMesh*>& v) { texturedTMeshes_.append(v); }

    void setPolygons(const std::vector<ZaPolygon*>& v) { polygons_.set(v); }
    void setTexturedPolygons(const std::vector<ZaTexturedPolygon*>& v) { texturedPolygons_.set(v); }
    void setFlexiblePolygons(const std::vector<ZaFlexiblePolygon*>& v) { flexiblePolygons_.set(v); }
    void setTMeshes(const std::vector<ZaTMesh*>& v) { tMeshes_.set(v); }
    void setTexturedTMeshes(const std::vector<ZaTexturedTMesh*>& v) { texturedTMeshes_.set(v); }

    void clearPolygons() { polygons_.clear(); }
    void clearTexturedPolygons() { texturedPolygons_.clear(); }
    void clearFlexiblePolygons() { flexiblePolygons_.clear(); }
    void clearTMeshes() { tMeshes_.clear(); }
    void clearTexturedTMeshes() { texturedTMeshes_.clear(); }
    void clearLines() { lines_.clear(); }
    void clearBones() { bones_.clear(); }

    void removePolygon(int index) { polygons_.removeAt(index); }
    void removeTexturedPolygon(int index) { texturedPolygons_.removeAt(index); }
    void removePolygon(const ZaPolygon* p) { polygons_.remove(p); }
    void removeTexturedPolygon(const ZaTexturedPolygon* p) { texturedPolygons_.remove(p); }
    // Remove (keeping the order) every element with fewer than three vertices; not deleted.
    void removeSmallPolygons();
    void removeSmallTexturedPolygons();
    void trimLists();

    const ZaBodyElementList<ZaPolygon>& polygons() const { return polygons_; }
    const ZaBodyElementList<ZaFlexiblePolygon>& flexiblePolygons() const { return flexiblePolygons_; }
    const ZaBodyElementList<ZaTexturedPolygon>& texturedPolygons() const { return texturedPolygons_; }
    const ZaBodyElementList<ZaTMesh>& tMeshes() const { return tMeshes_; }
    const ZaBodyElementList<ZaTexturedTMesh>& texturedTMeshes() const { return texturedTMeshes_; }
    const ZaBodyElementList<ZaLine>& lines() const { return lines_; }
    const ZaBodyElementList<ZaBone>& bones() const { return bones_; }

    // Some polygon, flexible polygon, textured polygon, mesh or line (bones do not count).
    bool hasGeometry() const;
    // Over the polygons, textured polygons, meshes and textured meshes.
    void collectFlex2Bodies(ZtList<int>& bodies) const;
    void renameFlex2Body(int from, int to);
    void collectVertices(std::vector<ZaVertex*>& vertices) const;
    // This body's id and its elements' material ids, then the children's, depth first.
    void collectIds(std::set<int>& bodyIds, int& maxBodyId, std::set<int>& materialIds) const;
    // Deletes the flex2 effects naming a body outside the set, here and in the children;
    // true when any went.
    bool removeFlex2EffectsToMissingBodies(const std::set<int>& bodyIds);
    // Defined in the model-import layer (anim/modelio):
    // A vertex without effects takes the flex weights of the flexible cells next to its
    // own along the edges of the body's polygons and strips, at the current flexing
    // tolerance. A body without parent is left alone.
    void flexFromNeighbours();
    // True when the children of this body and of other pair up, recursively (trial pairs
    // stay recorded in names, later ones replacing earlier).
    bool matchChildren(const ZaBody& other, const ZaFixedVarMapping& mapping,
                       const ZaFixedVarMapping& otherMapping, std::map<ZtStr, ZtStr>& names,
                       bool ignoreDrivenTranslations) const;
    // The distinct material ids of the bones, polygons, textured polygons, meshes, textured
    // meshes and lines, in order of first use (ZaModelToModelData.cpp).
    void materialIds(ZtArray<int>& ids) const;

    // Scales the bones and the vertices of the polygons, flexible polygons, textured
    // polygons and both mesh kinds by the scale transform at this body's id; a flex or
    // flex2 effect adds its weight's share of where its body's scaling takes the vertex.
    // The arrays (world transforms before and after the corrections, scale transforms)
    // are indexed by body id; bodies is the model's body array, so that effects naming no
    // body are skipped (defined in the animation-assembly layer, anim/assembly).
    void applyScaling(const ZtArray<ZtCoordSystem>& worldBefore, const ZtArray<ZtCoordSystem>& worldAfter,
                      const ZtArray<ZtCoordSystem>& scale, const ZtDArray<ZaBody*>& bodies);

private:
    ZaBodyElementList<ZaPolygon> polygons_;
    ZaBodyElementList<ZaFlexiblePolygon> flexiblePolygons_;
    ZaBodyElementList<ZaTexturedPolygon> texturedPolygons_;
    ZaBodyElementList<ZaTMesh> tMeshes_;
    ZaBodyElementList<ZaTexturedTMesh> texturedTMeshes_;
    ZaBodyElementList<ZaLine> lines_;
    ZaBodyElementList<ZaBone> bones_;
};

#endif
