/*
 * Stores, combines and writes the records of an OBJ document. Group lists and material names sit
 * in process-wide tables that count their holders, and records refer to them by slot number. An
 * element keeps up to three vertex indices in itself and moves to a heap block for more. Copying
 * or appending a document first settles the groups, then copies each record, turns its group
 * pointers into the new document's and, in append, shifts its indices past the records already
 * there. The writer compares groups and material with the last ones written and emits a line on a
 * change.
 */
#include "ZaWFObject.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

#include "ZaWFSave.h"
#include "ZtFatal.h"
#include "ZtNumberText.h"
#include "ZtTextBlock.h"

// isEmpty counts a document whose only group bears this name as empty.
const char* const ZaWFDefaultGroupName = "[ungrouped]";

// A read face or vertex costs no more than this, all in.
static_assert(sizeof(ZaWFElement) <= 24, "an element record stays small");
static_assert(sizeof(ZaWFVertex) <= 20, "a vertex record stays small");

bool ZaWFHasGroupNamed(const std::vector<ZaWFGroup*>& groups, const ZtStr& name)
{
    for (const ZaWFGroup* group : groups)
        if (group && group->name == name)
            return true;
    return false;
}

// The shared values of records

namespace {

// Slot n at index n - 1; a deque, so that a value read stays where it is while others are
// added. The tables are never destroyed: records may outlive every static.
template <class T>
class SharedSlots
{
public:
    // A slot holding value, with one holder.
    uint32_t add(T&& value, const char* tooMany)
    {
        // Freed slots are used first. Numbers start at 1, so that 0 can mean no slot: after 1 and
        // 2 are given out and 1 is let go, the next add returns 1 again.
        uint32_t id = firstFree_;
        if (id) {
            Slot& slot = slots_[id - 1];
            firstFree_ = slot.nextFree;
            slot.holders = 1;
            slot.value = std::move(value);
            return id;
        }
        if (slots_.size() >= UINT32_MAX)
            ZtFatal("%s", tooMany);
        slots_.push_back(Slot{1, std::move(value), 0});
        return static_cast<uint32_t>(slots_.size());
    }
    // id must be the number of a slot that is still held; 0 would index before the first slot.
    const T& value(uint32_t id) const { return slots_[id - 1].value; }
    bool lastHolder(uint32_t id) const { return slots_[id - 1].holders == 1; }
    void hold(uint32_t id) { ++slots_[id - 1].holders; }
    // One holder less; the last frees the slot and its value.
    void let(uint32_t id)
    {
        // The value is emptied at once to give its memory back, and the slot goes to the front of
        // the free chain. Its number may then name another value, so nobody may use it past the
        // last let.
        Slot& slot = slots_[id - 1];
        if (--slot.holders > 0)
            return;
        slot.value = T();
        slot.nextFree = firstFree_;
        firstFree_ = id;
    }

private:
    struct Slot
    {
        long holders;
        T value;
        uint32_t nextFree;   // the next free slot's number while this one is free
    };

    std::deque<Slot> slots_;
    uint32_t firstFree_ = 0;
};

SharedSlots<std::vector<ZaWFGroup*>>& groupLists()
{
    static SharedSlots<std::vector<ZaWFGroup*>>* table = new SharedSlots<std::vector<ZaWFGroup*>>;
    return *table;
}

const char* const TooManyGroupLists = "Too many OBJ group lists.";

}  // namespace

// Group lists

ZaWFGroupList::ZaWFGroupList(const Vector& groups)
{
    // An empty list takes no slot. Each other list built here gets a slot of its own even when an
    // equal one exists, which is why comparing lists cannot stop at the slot numbers.
    if (!groups.empty())
        id_ = groupLists().add(Vector(groups), TooManyGroupLists);
}

ZaWFGroupList::ZaWFGroupList(Vector&& groups)
{
    if (!groups.empty())
        id_ = groupLists().add(std::move(groups), TooManyGroupLists);
}

const ZaWFGroupList::Vector& ZaWFGroupList::emptyList()
{
    static const Vector* empty = new Vector;   // never destroyed: records may outlive statics
    return *empty;
}

const ZaWFGroupList::Vector& ZaWFGroupList::groupsOf(uint32_t id)
{
    return groupLists().value(id);
}

void ZaWFGroupList::hold(uint32_t id)
{
    groupLists().hold(id);
}

void ZaWFGroupList::let(uint32_t id)
{
    groupLists().let(id);
}

void ZaWFGroupList::push_back(ZaWFGroup* group)
{
    // Slots are shared, so the longer list is built as a new one; changing the slot in place would
    // alter every other record that holds it.
    Vector groups = list();
    groups.push_back(group);
    *this = ZaWFGroupList(std::move(groups));
}

bool operator==(const ZaWFGroupList& a, const ZaWFGroupList& b)
{
    return a.shares(b) || a.list() == b.list();
}

bool operator==(const ZaWFGroupList& a, const std::vector<ZaWFGroup*>& b)
{
    return a.list() == b;
}

bool operator==(const std::vector<ZaWFGroup*>& a, const ZaWFGroupList& b)
{
    return a == b.list();
}

// Material names

namespace {

// The names, and the slot of each name while it is held.
struct MaterialTable
{
    SharedSlots<ZtStr> names;
    // Has an entry just as long as the name's slot is held; the constructor and let keep the two
    // in step.
    std::unordered_map<std::string, uint32_t> byName;
};

MaterialTable& materialTable()
{
    static MaterialTable* table = new MaterialTable;
    return *table;
}

}  // namespace

// Finds or makes the one slot of a name, so that equal names have equal slot numbers and can be
// compared by number. A null name takes no slot.
ZaWFMaterialName::ZaWFMaterialName(const ZtStr& name)
{
    if (name.isNull())
        return;
    MaterialTable& table = materialTable();
    auto found = table.byName.find(name.chars());
    if (found != table.byName.end()) {
        id_ = found->second;
        hold(id_);
        return;
    }
    id_ = table.names.add(ZtStr(name), "Too many OBJ material names.");
    table.byName.emplace(name.chars(), id_);
}

const ZtStr& ZaWFMaterialName::name() const
{
    static const ZtStr* null = new ZtStr;   // never destroyed: records may outlive statics
    return id_ ? materialTable().names.value(id_) : *null;
}

void ZaWFMaterialName::hold(uint32_t id)
{
    materialTable().names.hold(id);
}

void ZaWFMaterialName::let(uint32_t id)
{
    MaterialTable& table = materialTable();
    // The look-up entry goes before the last let, which empties the name the entry is found by.
    // Left behind, it would lead the next use of that name to a freed slot.
    if (table.names.lastHolder(id))
        table.byName.erase(table.names.value(id).chars());
    table.names.let(id);
}

bool operator==(const ZaWFMaterialName& a, const ZaWFMaterialName& b)
{
    return a.shares(b);   // one slot per name
}

bool operator==(const ZaWFMaterialName& a, const ZtStr& b)
{
    return a.name() == b;
}

bool operator==(const ZtStr& a, const ZaWFMaterialName& b)
{
    return a == b.name();
}

// Element storage. In place: bits 0-1 hold the number of vertex indices, bits 2-3 the
// count. In a block: the block starts with the count, the three array sizes and the
// capacity, then the vertex, normal and texture indices one array after the other.

namespace {

const int BlockHeader = 5;   // count, three sizes, capacity

int* newIndexBlock(int capacity)
{
    int* p = static_cast<int*>(ZtAllocRecord(static_cast<size_t>(BlockHeader + capacity) * sizeof(int)));
    p[0] = p[1] = p[2] = p[3] = 0;
    p[4] = capacity;
    return p;
}

// The size given back is worked out from the stored capacity, so p[4] must stay what newIndexBlock
// wrote.
void freeIndexBlock(int* p)
{
    ZtFreeRecord(p, static_cast<size_t>(BlockHeader + p[4]) * sizeof(int));
}

int blockUsed(const int* p)
{
    return p[1] + p[2] + p[3];
}

}  // namespace

ZaWFElement::ZaWFElement(const ZaWFElement& other)
    : kind(other.kind), bits_(other.bits_), material(other.material), slots_{0, 0, 0},
      groups(other.groups)
{
    if (!other.inBlock()) {
        std::memcpy(slots_, other.slots_, sizeof slots_);
        return;
    }
    const int* from = other.block();
    const int used = blockUsed(from);
    // The copy has room for just the indices in use, whatever the source's capacity. The header is
    // copied without its last int, which already holds the new capacity.
    int* p = newIndexBlock(used);
    std::memcpy(p, from, static_cast<size_t>(BlockHeader - 1) * sizeof(int));
    std::memcpy(p + BlockHeader, from + BlockHeader, static_cast<size_t>(used) * sizeof(int));
    setBlock(p);
}

// Takes over slots_ whether it holds indices or the block pointer, then empties other so that the
// block has one owner.
ZaWFElement::ZaWFElement(ZaWFElement&& other) noexcept
    : kind(other.kind), bits_(other.bits_), material(std::move(other.material)), slots_{0, 0, 0},
      groups(std::move(other.groups))
{
    std::memcpy(slots_, other.slots_, sizeof slots_);
    other.bits_ = 0;
    std::memset(other.slots_, 0, sizeof other.slots_);
}

ZaWFElement& ZaWFElement::operator=(const ZaWFElement& other)
{
    if (this != &other) {
        // The copy is complete before the old block is released. Once its storage is taken over,
        // its bits are zeroed so that it no longer counts as owner of the block.
        ZaWFElement copy(other);
        releaseBlock();
        kind = copy.kind;
        bits_ = copy.bits_;
        std::memcpy(slots_, copy.slots_, sizeof slots_);
        copy.bits_ = 0;
        material = std::move(copy.material);
        groups = std::move(copy.groups);
    }
    return *this;
}

// Afterwards the element has no indices and a count of 0, also when the indices were held in
// place.
void ZaWFElement::releaseBlock()
{
    if (inBlock())
        freeIndexBlock(block());
    bits_ = 0;
    std::memset(slots_, 0, sizeof slots_);
}

// which is 0 for vertex, 1 for normal and 2 for texture indices, the order of the block's sizes.
// In place there can only be vertex indices.
int ZaWFElement::arrayCount(int which) const
{
    if (inBlock())
        return block()[1 + which];
    return which == 0 ? (bits_ & 3) : 0;
}

int* ZaWFElement::arrayItems(int which)
{
    if (inBlock()) {
        int* p = block();
        if (p[1 + which] == 0)
            return nullptr;
        // The arrays lie end to end: with 4 vertex and 4 normal indices the texture indices start
        // at 5 + 4 + 4 = 13. A resize can move them, so the pointer is good only until then.
        int offset = BlockHeader;
        for (int k = 0; k < which; ++k)
            offset += p[1 + k];
        return p + offset;
    }
    return which == 0 && (bits_ & 3) != 0 ? slots_ : nullptr;
}

// The count is kept apart from the number of vertex indices. In place both fit one byte: 3 indices
// and a count of 3 give 3 + (3 << 2) = 15.
int ZaWFElement::referenceCount() const
{
    return inBlock() ? block()[0] : (bits_ >> 2) & 3;
}

// Two bits hold 0 to 3; any other count moves the element into a block, whose header has a whole
// int for it.
void ZaWFElement::setReferenceCount(int n)
{
    if (!inBlock() && n >= 0 && n <= 3) {
        bits_ = static_cast<uint8_t>((bits_ & 3) | (n << 2));
        return;
    }
    if (!inBlock())
        toBlock(0);
    block()[0] = n;
}

// Moves the indices held in place into a block with room for extra more.
void ZaWFElement::toBlock(int extra)
{
    const int nv = bits_ & 3;
    const int references = (bits_ >> 2) & 3;
    int values[3];
    std::memcpy(values, slots_, sizeof values);
    int* p = newIndexBlock(nv + extra);
    p[0] = references;
    p[1] = nv;
    std::memcpy(p + BlockHeader, values, static_cast<size_t>(nv) * sizeof(int));
    bits_ = BlockBit;
    setBlock(p);
}

// Gives one array n entries. With keep the old entries stay up to the new size and the added ones
// get fill; without it all become 0. Growing vertex indices 1 2 to three with fill 9 gives 1 2 9.
void ZaWFElement::resizeArray(int which, int n, int fill, bool keep)
{
    if (n < 0)
        n = 0;
    const int old = arrayCount(which);
    if (!inBlock()) {
        // Up to three vertex indices stay in place as long as there is no block; an element
        // already in a block stays there when it shrinks.
        if (which == 0 && n <= 3) {
            int values[3] = {fill, fill, fill};
            const int kept = keep ? std::min(old, n) : 0;
            std::memcpy(values, slots_, static_cast<size_t>(kept) * sizeof(int));
            if (!keep)
                values[0] = values[1] = values[2] = 0;
            std::memcpy(slots_, values, sizeof values);
            bits_ = static_cast<uint8_t>((bits_ & ~3) | n);
            return;
        }
        if (n == 0)
            return;   // a normal or texture array already empty
        // Makes room for n on top of the indices already held: going from 3 vertex indices to 4
        // gives a capacity of 7, so three more fit without a new block.
        toBlock(n);
    }
    int* p = block();
    const int used = blockUsed(p);
    const int64_t needed64 = static_cast<int64_t>(used) - old + n;
    if (needed64 > INT_MAX - BlockHeader)
        ZtFatal("Too many OBJ element indices.");
    const int needed = static_cast<int>(needed64);
    int before = 0;
    for (int k = 0; k < which; ++k)
        before += p[1 + k];
    const int after = used - before - old;   // the arrays behind this one
    if (needed > p[4]) {
        // Doubling keeps repeated appends cheap: a full block of 7 that needs 8 grows to 14.
        int capacity = p[4] * 2 > needed ? p[4] * 2 : needed;
        if (p[4] > (INT_MAX - BlockHeader) / 2)
            capacity = needed;
        int* q = newIndexBlock(capacity);
        std::memcpy(q, p, static_cast<size_t>(BlockHeader - 1) * sizeof(int));
        std::memcpy(q + BlockHeader, p + BlockHeader, static_cast<size_t>(before + old) * sizeof(int));
        std::memcpy(q + BlockHeader + before + n, p + BlockHeader + before + old,
                    static_cast<size_t>(after) * sizeof(int));
        freeIndexBlock(p);
        p = q;
        setBlock(p);
    } else {
        // The ranges can overlap, hence memmove. Appending a fifth vertex index ahead of 2 texture
        // indices moves those from ints 9 and 10 to 10 and 11.
        std::memmove(p + BlockHeader + before + n, p + BlockHeader + before + old,
                     static_cast<size_t>(after) * sizeof(int));
    }
    int* items = p + BlockHeader + before;
    const int kept = keep ? std::min(old, n) : 0;
    std::fill(items + kept, items + n, keep ? fill : 0);
    p[1 + which] = n;
}

void ZaWFElement::setIndices(const int* vertex, int nv, const int* texture, int nt, const int* normal,
                             int nn, int references)
{
    // The old block is freed first, so the arrays passed in must not point into this element.
    releaseBlock();
    if (nv <= 3 && nt == 0 && nn == 0 && references >= 0 && references <= 3) {
        if (nv > 0)
            std::memcpy(slots_, vertex, static_cast<size_t>(nv) * sizeof(int));
        bits_ = static_cast<uint8_t>(nv | (references << 2));
        return;
    }
    int* p = newIndexBlock(nv + nt + nn);
    p[0] = references;
    p[1] = nv;
    // The block holds normals ahead of textures, the other way round from the parameters.
    p[2] = nn;
    p[3] = nt;
    int* at = p + BlockHeader;
    if (nv > 0)
        std::memcpy(at, vertex, static_cast<size_t>(nv) * sizeof(int));
    if (nn > 0)
        std::memcpy(at + nv, normal, static_cast<size_t>(nn) * sizeof(int));
    if (nt > 0)
        std::memcpy(at + nv + nn, texture, static_cast<size_t>(nt) * sizeof(int));
    bits_ = BlockBit;
    setBlock(p);
}

namespace {

// The writer's test: same length, and every group of current has a namesake in next.
bool sameGroups(const ZaWFGroupList& current, const ZaWFGroupList& next)
{
    if (current.shares(next))
        return true;
    if (current.size() != next.size())
        return false;
    // Order does not count: a b and b a are the same to the writer. A null group is matched only
    // by another null.
    for (const ZaWFGroup* group : current) {
        if (group ? !ZaWFHasGroupNamed(next, group->name)
                  : std::find(next.begin(), next.end(), nullptr) == next.end())
            return false;
    }
    return true;
}

// The writer's text gathered in blocks, for a stream in fixed notation with precision 6 and
// otherwise the default format: what out << value writes, built without the stream.
class BlockText
{
public:
    explicit BlockText(std::ostream& out) : text_(out) {}

    BlockText& operator<<(char c)
    {
        text_.add(c);
        return *this;
    }
    BlockText& operator<<(const char* text)
    {
        text_.add(text);
        return *this;
    }
    BlockText& operator<<(float value)
    {
        text_.addFixed(value, 6);
        return *this;
    }
    BlockText& operator<<(int value)
    {
        text_.addInteger(value);
        return *this;
    }
    BlockText& operator<<(size_t value)
    {
        text_.addInteger(static_cast<long>(value));
        return *this;
    }

private:
    ZtTextBlock text_;
};

template <class Out>
void writeGroupLine(Out& out, const ZaWFGroupList& groups)
{
    // Null groups leave no trace, and an empty list gives a bare g.
    out << 'g';
    for (const ZaWFGroup* group : groups)
        if (group)
            out << ' ' << group->name.chars();
    out << '\n';
}

template <class Out>
void writeTriple(Out& out, const char* keyword, const ZaWFVertex& v)
{
    out << keyword << ' ' << v.x << ' ' << v.y << ' ' << v.z << '\n';
}

// Each index that refers to something (above 0) moved past shift records, kept within int:
// an index that large refers to nothing either way. 0 (no reference) stays.
template <class Array>
void shiftAll(Array&& indices, size_t shift)
{
    for (int i = 0; i < indices.count(); ++i) {
        if (indices[i] <= 0)
            continue;
        // Added in 64 bits so that the sum cannot wrap: index 5 moved past 8 records gives 13.
        int64_t value = static_cast<int64_t>(indices[i]) + static_cast<int64_t>(shift);
        indices[i] = value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
}

template <class T>
void deleteAll(std::vector<T*>& list)
{
    for (T* item : list)
        delete item;
    list.clear();
}

// Group references of one document turned into those of another.
class GroupMap
{
public:
    // By position: the copy's group at the source group's place.
    GroupMap(const std::vector<ZaWFGroup*>& from, const std::vector<ZaWFGroup*>& to)
    {
        for (size_t i = 0; i < from.size() && i < to.size(); ++i)
            map_.emplace(from[i], to[i]);
    }
    // By name: this document's first group of each source group's name.
    GroupMap(const std::vector<ZaWFGroup*>& from, const ZaWFObject& to)
    {
        std::map<std::string, ZaWFGroup*> byName;
        for (ZaWFGroup* group : to.groups)
            if (group)
                byName.emplace(group->name.chars(), group);
        for (ZaWFGroup* group : from) {
            if (!group)
                continue;
            auto found = byName.find(group->name.chars());
            // A group without a namesake maps to null; append avoids this by adding the missing
            // names first.
            map_.emplace(group, found == byName.end() ? nullptr : found->second);
        }
    }

    // A group not of the source document stays as it is. Records that shared a list share
    // its mapped list as well.
    void apply(ZaWFGroupList& groups)
    {
        if (groups.empty())
            return;
        // The slot number is the key, so a list shared by a thousand faces is mapped once.
        auto done = lists_.find(groups.identity());
        if (done != lists_.end()) {
            groups = done->second.second;
            return;
        }
        std::vector<ZaWFGroup*> mapped = groups.list();
        for (ZaWFGroup*& group : mapped) {
            auto found = map_.find(group);
            if (found != map_.end())
                group = found->second;
        }
        // Held before groups is overwritten: while the entry keeps the old slot in use, its number
        // cannot pass to another list and give a false hit.
        const ZaWFGroupList from = groups;
        groups = mapped;
        lists_.emplace(from.identity(), std::make_pair(from, groups));
    }

private:
    std::unordered_map<const ZaWFGroup*, ZaWFGroup*> map_;
    // Each list mapped so far (kept alive, so that its address names it) and what it became.
    std::unordered_map<uint32_t, std::pair<ZaWFGroupList, ZaWFGroupList>> lists_;
};

}  // namespace

// Records

void ZaWFVertex::write(std::ostream& out) const
{
    out << std::fixed;
    writeGroupLine(out, groups);
    writeTriple(out, "v", *this);
}

// Index and count go up together; the two setLast methods rely on the count to find the newest
// corner.
void ZaWFElement::addVertexIndex(int index)
{
    vertexIndices().append(index);
    setCount(count() + 1);
}

// Corners without a texture index are filled with 0, meaning none. Three corners with only the
// third given 7 end as 0 0 7.
void ZaWFElement::setLastTextureIndex(int index)
{
    const ZaWFIndexView<2> textures = textureIndices();
    textures.resize(vertexIndices().count(), 0);
    const int n = count();
    if (n > 0 && n <= textures.count())
        textures[n - 1] = index;
}

void ZaWFElement::setLastNormalIndex(int index)
{
    const ZaWFIndexView<1> normals = normalIndices();
    normals.resize(vertexIndices().count(), 0);
    const int n = count();
    if (n > 0 && n <= normals.count())
        normals[n - 1] = index;
}

// Document

ZaWFObject::ZaWFObject(const ZaWFObject& other)
{
    copyFrom(other);
}

ZaWFObject& ZaWFObject::operator=(const ZaWFObject& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

ZaWFObject::~ZaWFObject()
{
    clear();
}

void ZaWFObject::copyFrom(const ZaWFObject& other)
{
    materialLibrary = other.materialLibrary;
    materialNames = other.materialNames;
    // Groups are matched by position, so this document's list has to start out empty and gain an
    // entry for each source entry, null ones too.
    for (const ZaWFGroup* group : other.groups)
        groups.push_back(new ZaWFGroup(group ? group->name : ZtStr()));
    GroupMap map(other.groups, groups);

    vertices = other.vertices;
    for (ZaWFVertex& vertex : vertices)
        map.apply(vertex.groups);
    textureCoords = other.textureCoords;
    for (ZaWFVertex& coord : textureCoords)
        map.apply(coord.groups);
    normals = other.normals;
    for (ZaWFVertex& normal : normals)
        map.apply(normal.groups);
    for (const ZaWFParamVertex* vertex : other.paramVertices) {
        paramVertices.push_back(new ZaWFParamVertex(*vertex));
        map.apply(paramVertices.back()->groups);
    }
    for (const ZaWFElement* element : other.elements)
        map.apply(elements.add(*element).groups);
    for (const ZaWFSurface* surface : other.bsplineSurfaces) {
        bsplineSurfaces.push_back(new ZaWFSurface(*surface));
        map.apply(bsplineSurfaces.back()->element.groups);
    }
    for (const ZaWFCurve* curve : other.bezierCurves) {
        bezierCurves.push_back(new ZaWFCurve(*curve));
        map.apply(bezierCurves.back()->element.groups);
    }
    for (const ZaWFCurve* curve : other.bsplineCurves) {
        bsplineCurves.push_back(new ZaWFCurve(*curve));
        map.apply(bsplineCurves.back()->element.groups);
    }
}

void ZaWFObject::clear()
{
    materialLibrary = ZtStr();
    materialNames.setSize(0);
    vertices.clear();
    textureCoords.clear();
    normals.clear();
    deleteAll(paramVertices);
    elements.clear();
    deleteAll(bsplineSurfaces);
    deleteAll(bezierCurves);
    deleteAll(bsplineCurves);
    // Groups go last, when none of the document's own records points at them any more.
    deleteAll(groups);
}

bool ZaWFObject::isEmpty() const
{
    // The library name and the material names do not count as content.
    if (!vertices.empty() || !textureCoords.empty() || !normals.empty() ||
        !paramVertices.empty() || !elements.empty() || !bsplineSurfaces.empty() ||
        !bezierCurves.empty() || !bsplineCurves.empty())
        return false;
    return groups.empty() ||
           (groups.size() == 1 && groups[0] && groups[0]->name == ZaWFDefaultGroupName);
}

ZaWFGroup* ZaWFObject::findGroup(const ZtStr& name) const
{
    for (ZaWFGroup* group : groups)
        if (group && group->name == name)
            return group;
    return nullptr;
}

// Does not look for an existing group of that name, so duplicates are possible. The document owns
// the group and deletes it in clear.
ZaWFGroup* ZaWFObject::addGroup(const ZtStr& name)
{
    groups.push_back(new ZaWFGroup(name));
    return groups.back();
}

// Scales positions only; texture coordinates, normals and parameter vertices keep their values.
void ZaWFObject::scale(float factor)
{
    if (factor == 1.0f)
        return;
    for (ZaWFVertex& vertex : vertices) {
        vertex.x *= factor;
        vertex.y *= factor;
        vertex.z *= factor;
    }
}

// Merges groups and material names by name and puts the records behind this document's own;
// materialLibrary stays as it is.
void ZaWFObject::append(const ZaWFObject& other)
{
    {
        std::map<std::string, bool> known;
        for (const ZaWFGroup* group : groups)
            if (group)
                known.emplace(group->name.chars(), true);
        for (const ZaWFGroup* group : other.groups)
            if (group && known.emplace(group->name.chars(), true).second)
                addGroup(group->name);
    }
    for (int i = 0; i < other.materialNames.count(); ++i) {
        bool present = false;
        for (int j = 0; j < materialNames.count() && !present; ++j)
            present = materialNames[j] == other.materialNames[i];
        if (!present)
            materialNames.append(other.materialNames[i]);
    }
    // Taken before any record is added, as these sizes are the shifts: with 8 vertices here, a
    // face 1 2 3 of other becomes 9 10 11.
    const size_t nv = vertices.size();
    const size_t nt = textureCoords.size();
    const size_t nn = normals.size();
    const size_t np = paramVertices.size();
    // Built after the missing groups were added, so each non-null group of other finds its match.
    GroupMap map(other.groups, *this);

    for (const ZaWFVertex& vertex : other.vertices) {
        vertices.push_back(vertex);
        map.apply(vertices.back().groups);
    }
    for (const ZaWFVertex& coord : other.textureCoords) {
        textureCoords.push_back(coord);
        map.apply(textureCoords.back().groups);
    }
    for (const ZaWFVertex& normal : other.normals) {
        normals.push_back(normal);
        map.apply(normals.back().groups);
    }
    // Parameter-space vertices come along, so that curv2 curves and the special points that
    // refer to them stay right.
    for (const ZaWFParamVertex* vertex : other.paramVertices) {
        paramVertices.push_back(new ZaWFParamVertex(*vertex));
        map.apply(paramVertices.back()->groups);
    }
    // The vertex shift is a parameter because the indices of 2D curves refer to parameter vertices
    // and not to positions.
    auto shiftElement = [&](ZaWFElement& element, size_t vertexShift) {
        map.apply(element.groups);
        shiftAll(element.vertexIndices(), vertexShift);
        shiftAll(element.textureIndices(), nt);
        shiftAll(element.normalIndices(), nn);
    };
    for (const ZaWFElement* element : other.elements)
        shiftElement(elements.add(*element), nv);
    for (const ZaWFSurface* surface : other.bsplineSurfaces) {
        std::unique_ptr<ZaWFSurface> copy(new ZaWFSurface(*surface));
        shiftElement(copy->element, nv);
        // Special points of a surface count parameter vertices, hence np although its element uses
        // nv.
        shiftAll(copy->specialPoints, np);
        bsplineSurfaces.push_back(copy.release());
    }
    auto appendCurves = [&](const std::vector<ZaWFCurve*>& from, std::vector<ZaWFCurve*>& to) {
        for (const ZaWFCurve* curve : from) {
            std::unique_ptr<ZaWFCurve> copy(new ZaWFCurve(*curve));
            shiftElement(copy->element, curve->is2D ? np : nv);
            shiftAll(copy->specialPoints, curve->is2D ? np : nv);
            to.push_back(copy.release());
        }
    };
    appendCurves(other.bezierCurves, bezierCurves);
    appendCurves(other.bsplineCurves, bsplineCurves);
}

// Writer

namespace {

// The document's text after the stream was switched to fixed notation, precision 6.
template <class Out>
void writeObject(Out& out, const ZaWFObject& object)
{
    ZaWFGroupList current;
    for (size_t i = 0; i < object.vertices.size(); ++i) {
        const ZaWFVertex& vertex = object.vertices[i];
        // An empty first list equals the empty current, so the test below would write nothing; the
        // bare g is written here instead.
        if (i == 0 && vertex.groups.empty()) {
            out << "g\n";
        } else if (!sameGroups(current, vertex.groups)) {
            current = vertex.groups;
            writeGroupLine(out, current);
        }
        writeTriple(out, "v", vertex);
    }
    // Forgotten so that the first face with groups writes its own g line, even when the last
    // vertex had the same ones.
    current.clear();

    for (const ZaWFVertex& coord : object.textureCoords)
        writeTriple(out, "vt", coord);
    for (const ZaWFVertex& normal : object.normals)
        writeTriple(out, "vn", normal);

    out << "# " << object.vertices.size() << " vertices\n";
    out << "\n# 0 vertex parms\n";
    out << "\n# " << object.textureCoords.size() << " texture vertices\n";
    out << "\n# " << object.normals.size() << " normals\n\n";
    out << "# default smoothing group\n";
    out << "s 1\n\n";

    ZtStr material;
    for (const ZaWFElement* element : object.elements) {
        if (element->material != material) {
            // Remembered even when null, so a face that returns to the earlier name gets its
            // usemtl line again.
            material = element->material;
            // A null material after a named one has no line of its own.
            if (!material.isNull())
                out << "usemtl " << material.chars() << '\n';
        }
        if (!sameGroups(current, element->groups)) {
            current = element->groups;
            writeGroupLine(out, current);
        }
        if (element->kind == 1)
            out << 'l';
        else if (element->kind == 2)
            out << 'f';
        // The count can exceed the indices held, so it is cut to them before they are read.
        int references = element->count();
        if (references > element->vertexIndices().count())
            references = element->vertexIndices().count();
        for (int i = 0; i < references; ++i) {
            out << ' ' << element->vertexIndices()[i];
            int texture = i < element->textureIndices().count() ? element->textureIndices()[i] : 0;
            int normal = i < element->normalIndices().count() ? element->normalIndices()[i] : 0;
            if (texture != 0)
                out << '/' << texture;
            // A normal without a texture needs the double slash. Vertex 5 with texture 3 and
            // normal 2 is written 5/3/2, without the texture 5//2, alone 5.
            if (normal != 0)
                out << (texture != 0 ? "/" : "//") << normal;
        }
        out << '\n';
    }
    out << "# " << object.elements.size() << " elements\n";
}

}  // namespace

void ZaWFObject::write(std::ostream& out) const
{
    // A stream of the default format gets the same text built in blocks.
    const bool plain = ZtHasDefaultFormat(out);
    out << "# Wavefront object file\n#\n#\n\n";
    if (!materialLibrary.isNull())
        out << "\nmtllib " << materialLibrary.chars() << '\n';
    // plain was settled beforehand because fixed notation changes the format it tests. Both
    // settings stay on the stream after the call.
    out << std::fixed << std::setprecision(6);
    if (plain) {
        BlockText text(out);
        writeObject(text, *this);
    } else {
        writeObject(out, *this);
    }
}

void ZaWFObject::write(const ZtStr& path, ZtStatusChain& status) const
{
    ZaWFSaveText(path, status, true, true, [this](std::ostream& out) { write(out); });
}
