/*
 * Tests the Wavefront object document from its single records up to files on disk. Small helpers
 * build vertices and elements, turn index arrays into plain vectors and capture the written text,
 * so that expectations read as literal lists and strings. The first tests cover index storage,
 * handles, shared group lists and shared material names within single records; later ones put
 * records into documents and copy, assign, append, scale, write and read them. The last tests save
 * to real paths and look at the status chain given to the save as well as the global one, so both
 * chains must start without errors.
 */
#include "ZaWFObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ModelioTestUtil.h"
#include "ZtStatus.h"

namespace {

// The vertex stores plain group pointers and does not delete them: tests pass groups that live on
// the stack or belong to a document. The groups must stay alive for as long as the vertex is used.
ZaWFVertex vertex(float x, float y, float z, std::vector<ZaWFGroup*> groups = {})
{
    ZaWFVertex v(x, y, z);
    v.groups = groups;
    return v;
}

// An element of the kind over the vertex indices; texture and normal lists may be empty.
ZaWFElement element(int kind, std::vector<int> v, std::vector<int> t = {}, std::vector<int> n = {},
                    const char* material = nullptr, std::vector<ZaWFGroup*> groups = {})
{
    ZaWFElement e;
    e.kind = kind;
    // The setLast calls act on the vertex reference added just before them, so they must stay
    // inside the same pass. A shorter list leaves the remaining vertices without an index: four
    // vertices with t = {5} give a texture array of one entry, not four.
    for (size_t i = 0; i < v.size(); ++i) {
        e.addVertexIndex(v[i]);
        if (i < t.size())
            e.setLastTextureIndex(t[i]);
        if (i < n.size())
            e.setLastNormalIndex(n[i]);
    }
    // A null pointer leaves the element without a material, which is not the same as an empty
    // name.
    e.material = material;
    e.setGroups(groups);
    return e;
}

// Copies the array into a vector for comparison; index handles and the special points of curves
// both go through here. An empty index array may hand out a null items() pointer, which is fine
// because null plus a count of 0 is a valid empty range.
std::vector<int> values(const ZtDArray<int>& array)
{
    return std::vector<int>(array.items(), array.items() + array.count());
}

std::string written(const ZaWFObject& object)
{
    std::ostringstream out;
    object.write(out);
    return out.str();
}

// One full pass through reader and writer. The text behind << is evaluated only when the
// expectation fails, so the [0] is not reached while the message list is empty.
std::string readAndWrite(const std::string& text)
{
    ZaWFObject object;
    ZtStatusChain status;
    std::istringstream in(text);
    object.read(in, status, false);
    EXPECT_FALSE(status.hasMessages()) << messageTexts(status)[0];
    return written(object);
}

TEST(ZaWFObjectTest, EmptyUnlessItHoldsRecordsOrAnotherGroup)
{
    ZaWFObject fresh;
    EXPECT_TRUE(fresh.isEmpty());

    // The default group alone, a library name and a material name are not records, so a document
    // holding just these still counts as empty.
    ZaWFObject ungrouped;
    ungrouped.addGroup(ZaWFDefaultGroupName);
    ungrouped.materialLibrary = "lib.mtl";
    ungrouped.addMaterialName("red");
    EXPECT_TRUE(ungrouped.isEmpty());

    ZaWFObject named;
    named.addGroup("arm");
    EXPECT_FALSE(named.isEmpty());

    // A second group is enough to make the document non-empty even though both carry the default
    // name; addGroup does not merge namesakes.
    ZaWFObject two;
    two.addGroup(ZaWFDefaultGroupName);
    two.addGroup(ZaWFDefaultGroupName);
    EXPECT_FALSE(two.isEmpty());

    ZaWFObject withParam;
    withParam.paramVertices.push_back(new ZaWFParamVertex);
    EXPECT_FALSE(withParam.isEmpty());
}

TEST(ZaWFObjectTest, ElementSlotsFollowTheVertexReferences)
{
    ZaWFElement e;
    e.addVertexIndex(4);
    e.addVertexIndex(5);
    // The normal belongs to the second vertex, so slot 0 is filled with 0, which stands for no
    // index. The third vertex added next does not lengthen the normals, and they stay {0, 9}
    // beside three vertex indices.
    e.setLastNormalIndex(9);
    e.addVertexIndex(6);
    EXPECT_EQ(3, e.count());
    EXPECT_EQ((std::vector<int>{4, 5, 6}), values(e.vertexIndices()));
    EXPECT_EQ((std::vector<int>{0, 9}), values(e.normalIndices()));
    EXPECT_EQ(0, e.textureIndices().count());
    // The first texture index arrives when three vertices exist, so two zeros go in front of it.
    e.setLastTextureIndex(7);
    EXPECT_EQ((std::vector<int>{0, 0, 7}), values(e.textureIndices()));
}

// A handle names its record's array, not the storage under it: it follows the array into a
// block, reads the same through a const record, and assigning one handle to another copies
// the values.
TEST(ZaWFObjectTest, IndexHandlesFollowTheirRecord)
{
    ZaWFElement e;
    const ZaWFElement& fixed = e;
    const ZaWFIndexView<0> vertices = e.vertexIndices();
    const ZaWFIndexView<2> textures = e.textureIndices();
    // A const handle still changes its record; const here fixes which array the handle names, not
    // the values in it.
    vertices.append(1);
    vertices.append(2);
    EXPECT_EQ((std::vector<int>{1, 2}), values(fixed.vertexIndices()));
    textures.append(7);   // the vertex indices leave the record for a block
    vertices.append(3);
    vertices.append(4);
    // Both handles were made before the storage moved. A handle that had kept the old items
    // pointer would read stale values here.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), values(vertices));
    EXPECT_EQ(std::vector<int>{7}, values(textures));
    EXPECT_EQ(values(vertices), values(fixed.vertexIndices()));
    // Equal addresses show that the handle and the const record read the same storage, not two
    // arrays that happen to hold equal values.
    EXPECT_EQ(vertices.items(), fixed.vertexIndices().items());
    EXPECT_EQ(3, fixed.vertexIndices()[2]);
    EXPECT_EQ(0, fixed.normalIndices().count());

    ZaWFIndexView<1> normals = e.normalIndices();
    normals = vertices;   // the values; the handle still names the normals
    // Writing through the vertex handle after the assignment separates the two arrays: the normals
    // keep the 1 they copied, while the vertex indices now start with 9.
    vertices[0] = 9;
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), values(fixed.normalIndices()));
    EXPECT_EQ((std::vector<int>{9, 2, 3, 4}), values(fixed.vertexIndices()));
    // The handle on the left is a temporary, yet the assignment lands in the record. The older
    // textures handle sees the new values, and its single 7 is gone.
    e.textureIndices() = fixed.normalIndices();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), values(textures));
}

// The count is kept apart from the arrays, in the record or in the block.
TEST(ZaWFObjectTest, CountIsSetApartFromTheArrays)
{
    struct Case
    {
        const char* title;
        std::vector<int> v, t;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"in place", {1, 2, 3}, {}},
        {"in a block", {1, 2}, {5, 6}},
    };
    // The counts go up and down and mostly disagree with the array lengths, which are at most 3
    // here. Setting 0 must not empty an array and setting 1000 must not enlarge one.
    const int counts[] = {3, 0, 2, 4, 1000, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ZaWFElement e;
        e.vertexIndices().assign(c.v.data(), static_cast<int>(c.v.size()));
        e.textureIndices().assign(c.t.data(), static_cast<int>(c.t.size()));
        for (int n : counts) {
            e.setCount(n);
            EXPECT_EQ(n, e.count());
            EXPECT_EQ(c.v, values(e.vertexIndices())) << n;
            EXPECT_EQ(c.t, values(e.textureIndices())) << n;
            EXPECT_EQ(0, e.normalIndices().count()) << n;
            // The count is copied as it was set, not worked out again from the number of vertex
            // indices.
            const ZaWFElement copy(e);
            EXPECT_EQ(n, copy.count());
            EXPECT_EQ(c.v, values(copy.vertexIndices())) << n;
        }
    }
}

// Copies of a group list share it; changing one leaves the others as they were.
TEST(ZaWFObjectTest, GroupListsAreSharedUntilOneChanges)
{
    ZaWFGroup a("a");
    ZaWFGroup b("b");
    ZaWFVertex first = vertex(0, 0, 0, {&a});
    ZaWFVertex second = first;
    EXPECT_TRUE(second.groups.shares(first.groups));
    // Adding a group through one holder first gives that holder a list of its own. Had the change
    // gone into the shared list, first would show b as well.
    second.addGroup(&b);
    EXPECT_FALSE(second.groups.shares(first.groups));
    EXPECT_EQ(std::vector<ZaWFGroup*>{&a}, first.groups);
    EXPECT_EQ((std::vector<ZaWFGroup*>{&a, &b}), second.groups);
    EXPECT_NE(first.groups, second.groups);

    ZaWFElement face;
    face.setGroups(first.groups);
    EXPECT_TRUE(face.groups.shares(first.groups));
    face.setGroups(std::vector<ZaWFGroup*>{&a});   // equal, not shared
    EXPECT_FALSE(face.groups.shares(first.groups));
    EXPECT_EQ(first.groups, face.groups);
    // Self-assignment of a counted, shared list is a risk when the old list is released before the
    // new one is taken; the entry must still be there afterwards.
    face.groups = face.groups;
    EXPECT_EQ(std::vector<ZaWFGroup*>{&a}, face.groups);
    // A null group is kept as an entry of its own, and the search by name on the next lines has to
    // step over such entries.
    face.addGroup(nullptr);
    EXPECT_EQ((std::vector<ZaWFGroup*>{&a, nullptr}), face.groups);
    EXPECT_TRUE(ZaWFHasGroupNamed(face.groups, ZtStr("a")));
    face.groups.clear();
    EXPECT_TRUE(face.groups.empty());
    EXPECT_EQ(0u, face.groups.size());
    EXPECT_EQ(std::vector<ZaWFGroup*>{}, face.groups);
    face.setGroups(std::vector<ZaWFGroup*>{});
    EXPECT_TRUE(face.groups.empty());
    EXPECT_EQ(std::vector<ZaWFGroup*>{&a}, first.groups);   // untouched by all of that
}

// The index arrays keep up to three vertex indices in place and everything else in one
// block: every step across that limit keeps the values, on each of the three arrays, and
// leaves the other two arrays and the count as they were.
enum class IndexStep { Append, Resize, SetSize, AssignTail, AssignHead, CopyBlock, CopyOntoBlock };

// The handles come by value, but the steps still change the caller's records, because a handle
// refers to its array. The two types are separate parameters since handles to different arrays
// have different types. The steps use n and value only where they need them; the tables pass 0
// elsewhere.
template <class Array, class Other>
void applyIndexStep(Array a, Other spare, IndexStep step, int n, int value)
{
    switch (step) {
    case IndexStep::Append:
        a.append(value);
        break;
    case IndexStep::Resize:
        a.resize(n, value);
        break;
    case IndexStep::SetSize:
        a.setSize(n);
        break;
    case IndexStep::AssignTail:
        // The source lies inside the array being replaced and overlaps the target. From {1, 2, 3,
        // 4, 5} with n = 4 it starts at the 2 and must give {2, 3, 4, 5}, so the values have to be
        // read before they are overwritten or their storage is let go.
        a.assign(a.items() + 1, n);
        break;
    case IndexStep::AssignHead:
        // Again a source inside the array itself. With five vertex indices cut to two, the values
        // move from the block back into the record, so the block must outlive the copying.
        a.assign(a.items(), n);
        break;
    case IndexStep::CopyBlock:
        // The 8 is written before the copy back and has to arrive in a; the 9 is written after it
        // and must not. Starting from {1, 2, 3, 4, 5}, a ends as {8, 2, 3, 4, 5}.
        spare = a;
        spare[0] = 8;
        a = spare;
        spare[1] = 9;   // a keeps its own copy
        break;
    case IndexStep::CopyOntoBlock:
        // Brings the spare array to the single value 6, so that a long array is replaced by a much
        // shorter one and none of its old entries survive.
        spare.setSize(0);
        spare.append(6);
        a = spare;
        break;
    }
}

TEST(ZaWFObjectTest, IndexArraysKeepTheirValuesAcrossTheInPlaceLimit)
{
    struct Case
    {
        const char* title;
        std::vector<int> start;
        IndexStep step;
        int n, value;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"append to three", {1, 2, 3}, IndexStep::Append, 0, 4, {1, 2, 3, 4}},
        {"append to five", {1, 2, 3, 4, 5}, IndexStep::Append, 0, 6, {1, 2, 3, 4, 5, 6}},
        {"append to none", {}, IndexStep::Append, 0, 7, {7}},
        {"grow in place", {1}, IndexStep::Resize, 3, 9, {1, 9, 9}},
        {"grow out of place", {1, 2}, IndexStep::Resize, 5, 9, {1, 2, 9, 9, 9}},
        {"shrink into place", {1, 2, 3, 4, 5}, IndexStep::Resize, 2, 0, {1, 2}},
        {"shrink out of place", {1, 2, 3, 4, 5, 6}, IndexStep::Resize, 4, 0, {1, 2, 3, 4}},
        {"shrink to none", {1, 2, 3, 4}, IndexStep::Resize, 0, 0, {}},
        {"fresh size", {1, 2, 3, 4}, IndexStep::SetSize, 5, 0, {0, 0, 0, 0, 0}},
        {"fresh size in place", {1, 2, 3, 4}, IndexStep::SetSize, 2, 0, {0, 0}},
        {"own tail", {1, 2, 3, 4, 5}, IndexStep::AssignTail, 4, 0, {2, 3, 4, 5}},
        {"own head", {1, 2, 3, 4, 5}, IndexStep::AssignHead, 2, 0, {1, 2}},
        {"copy of a block", {1, 2, 3, 4, 5}, IndexStep::CopyBlock, 0, 0, {8, 2, 3, 4, 5}},
        {"copy onto a block", {1, 2, 3, 4, 5}, IndexStep::CopyOntoBlock, 0, 0, {6}},
    };
    // The other two arrays: empty (vertex indices may stay in place) or holding values.
    const std::vector<int> others[] = {{}, {11, 12}};
    // Fourteen cases on three arrays, each with the neighbours empty or filled, make 84 runs. The
    // trace text names the run, as the expectations below are the same for all of them.
    for (const Case& c : cases) {
        for (int which = 0; which < 3; ++which) {
            for (const std::vector<int>& other : others) {
                SCOPED_TRACE(std::string(c.title) + " on array " + std::to_string(which) +
                             (other.empty() ? "" : " beside others"));
                ZaWFElement e;
                ZaWFElement spare;
                // All three arrays start with the neighbour values, then the one under test gets
                // the start values of the case instead.
                const std::vector<int>* start[3] = {&other, &other, &other};
                start[which] = &c.start;
                e.vertexIndices().assign(start[0]->data(), static_cast<int>(start[0]->size()));
                e.normalIndices().assign(start[1]->data(), static_cast<int>(start[1]->size()));
                e.textureIndices().assign(start[2]->data(), static_cast<int>(start[2]->size()));
                // A fixed count that the steps do not set. If a step derived the count from an
                // array length, the check for 5 further down would fail.
                e.setCount(5);
                // The three handle types differ, so the choice of array cannot be a plain index.
                // The spare array is of another kind than the one under test, which makes the copy
                // steps assign between arrays of different kinds.
                if (which == 0)
                    applyIndexStep(e.vertexIndices(), spare.textureIndices(), c.step, c.n, c.value);
                else if (which == 1)
                    applyIndexStep(e.normalIndices(), spare.vertexIndices(), c.step, c.n, c.value);
                else
                    applyIndexStep(e.textureIndices(), spare.normalIndices(), c.step, c.n, c.value);
                const std::vector<int> got[3] = {values(e.vertexIndices()), values(e.normalIndices()),
                                                 values(e.textureIndices())};
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(k == which ? c.expected : other, got[k]) << "array " << k;
                EXPECT_EQ(5, e.count());
                const int count[3] = {e.vertexIndices().count(), e.normalIndices().count(),
                                      e.textureIndices().count()};
                const int* items[3] = {e.vertexIndices().items(), e.normalIndices().items(),
                                       e.textureIndices().items()};
                // An empty array has a null items pointer and a filled one does not. This holds
                // for the array under test after each step, as in "shrink to none".
                EXPECT_EQ(c.expected.empty(), items[which] == nullptr);
                for (int i = 0; i < count[which]; ++i)
                    EXPECT_EQ(c.expected[static_cast<size_t>(i)], items[which][i]);
                // A copy and an assigned record hold the same, each its own.
                ZaWFElement copy(e);
                ZaWFElement assigned;
                assigned = e;
                EXPECT_EQ(got[0], values(copy.vertexIndices()));
                EXPECT_EQ(got[1], values(copy.normalIndices()));
                EXPECT_EQ(got[2], values(assigned.textureIndices()));
                EXPECT_EQ(5, assigned.count());
            }
        }
    }
}

TEST(ZaWFObjectTest, ManyReferencesCopyAndWriteWhole)
{
    ZaWFObject object;
    for (int i = 0; i < 8; ++i)
        object.addVertex(vertex(static_cast<float>(i), 0, 0));
    // Eight vertex indices are well past the three kept in place. Only the fifth normal is set;
    // the zeros before and after it must come out as missing parts, so the fifth corner is written
    // 5/5/1 and its neighbours 4/4 and 6/6.
    object.addElement(element(2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 1, 0, 0, 0}));
    ZaWFObject copy(object);
    object.elements[0]->vertexIndices()[7] = 1;   // the copy holds its own indices
    ASSERT_EQ(1u, copy.elements.size());
    EXPECT_EQ(8, copy.elements[0]->count());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), values(copy.elements[0]->vertexIndices()));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0}), values(copy.elements[0]->normalIndices()));
    const std::string text = written(copy);
    EXPECT_NE(std::string::npos, text.find("\nf 1/1 2/2 3/3 4/4 5/5/1 6/6 7/7 8/8\n")) << text;
}

// Records are held in blocks of 1024: growing past a block keeps every record where it was,
// and copies, appends and shrinking across a block's end keep every value.
TEST(ZaWFObjectTest, RecordsKeepTheirPlaceAndValuesAcrossBlocks)
{
    // The sizes sit around the block ends: a single record, one short of a block, exactly one
    // block, one record into the second block, and one into the third (2 * 1024 + 1).
    for (int n : {1, 1023, 1024, 1025, 2049}) {
        SCOPED_TRACE(n);
        ZaWFObject object;
        ZaWFGroup* g = object.addGroup("g");
        object.addVertex(vertex(0, 0, 0, {g}));
        object.addElement(element(2, {1, 1, 1}));
        // The addresses are taken while each list holds one record and compared after the growth.
        // A list that moved its records when growing would fail for the larger sizes.
        const ZaWFVertex* firstVertex = &object.vertices[0];
        const ZaWFElement* firstElement = object.elements[0];
        for (int i = 1; i < n; ++i) {
            object.addVertex(vertex(static_cast<float>(i), 0, 0, {g}));
            object.addTextureCoord(vertex(static_cast<float>(i), 1, 0));
            // Odd records have four vertex indices, one texture index and a material; even ones
            // have two vertex indices and nothing else, so both kinds of index storage are mixed
            // within a block. The last indices may name vertices that do not exist; adding,
            // copying and appending carry them along unchecked.
            object.addElement(i % 2 ? element(2, {i, i + 1, i + 2, i + 3}, {i}, {}, "m")
                                    : element(1, {i, i + 1}));
        }
        EXPECT_EQ(firstVertex, &object.vertices[0]);
        EXPECT_EQ(firstElement, object.elements[0]);
        ZaWFObject copy(object);
        ZaWFObject assigned;
        assigned = object;
        ZaWFObject appended(object);
        appended.append(object);
        for (const ZaWFObject* o : {&object, &copy, &assigned, &appended}) {
            // The appended document started as a copy and then took the same records again, so it
            // holds 2n; the other three hold n.
            ASSERT_EQ(static_cast<size_t>(o == &appended ? 2 * n : n), o->vertices.size());
            ASSERT_EQ(o->vertices.size(), o->elements.size());
            size_t i = 0;
            for (const ZaWFVertex& v : o->vertices) {
                EXPECT_EQ(static_cast<float>(i % static_cast<size_t>(n)), v.x);
                ASSERT_EQ(1u, v.groups.size());
                // Each document's vertices must point to its own group object. In the appended
                // document both halves use groups[0], since append joins groups of the same name.
                EXPECT_EQ(o->groups[0], v.groups[0]);
                ++i;
            }
            i = 0;
            for (const ZaWFElement* e : o->elements) {
                const int k = static_cast<int>(i % static_cast<size_t>(n));
                // Indices in the second half are moved past the n vertices already there. With n =
                // 1023, record 1024 gives k = 1 and shift = 1023, so its vertex indices {1, 2, 3,
                // 4} become {1024, 1025, 1026, 1027}.
                const int shift = i < static_cast<size_t>(n) ? 0 : n;
                if (k == 0) {
                    EXPECT_EQ((std::vector<int>{1 + shift, 1 + shift, 1 + shift}), values(e->vertexIndices()));
                } else if (k % 2) {
                    EXPECT_EQ((std::vector<int>{k + shift, k + 1 + shift, k + 2 + shift, k + 3 + shift}),
                              values(e->vertexIndices()));
                    // The loop that fills the document starts at 1, so there are only n - 1
                    // texture coordinates, and the texture index moves by n - 1 rather than n.
                    EXPECT_EQ((std::vector<int>{k + (shift ? n - 1 : 0)}), values(e->textureIndices()));
                    EXPECT_EQ(ZtStr("m"), e->material);
                } else {
                    EXPECT_EQ((std::vector<int>{k + shift, k + 1 + shift}), values(e->vertexIndices()));
                    EXPECT_TRUE(e->material.isNull());
                }
                ++i;
            }
        }
        ZaWFChunkedList<ZaWFVertex> list = object.vertices;
        while (list.size() > 1) {
            list.pop_back();
            // Record i holds x = i, so after each removal the last x is one less than the size.
            // Going from 1025 to 1024 records, back() has to step from the second block to the end
            // of the first, where x is 1023.
            ASSERT_EQ(static_cast<float>(list.size() - 1), list.back().x);
        }
        // One record is left at this point for each n, so the new one must land at index 1, even
        // where later blocks have been emptied before.
        list.push_back(vertex(7, 0, 0));
        EXPECT_EQ(7.0f, list[1].x);
        list.clear();
        EXPECT_TRUE(list.empty());
    }
}

// Elements of each storage (vertex indices in place, with texture or normal indices, more
// than three) come through every document operation whole, and each copy is its own.
TEST(ZaWFObjectTest, ElementsOfEachStorageCopyWholeAndApart)
{
    struct Case
    {
        const char* title;
        int kind;
        std::vector<int> v, t, n;
    };
    const Case cases[] = {
        {"three in place", 2, {1, 2, 3}, {}, {}},
        {"line of two", 1, {2, 3}, {}, {}},
        {"three with textures", 2, {1, 2, 3}, {1, 2, 2}, {}},
        {"three with normals", 2, {1, 2, 3}, {}, {1, 1, 1}},
        {"five", 2, {1, 2, 3, 4, 5}, {}, {}},
        {"five with both", 2, {5, 4, 3, 2, 1}, {1, 2, 1, 2, 1}, {2, 2, 2, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ZaWFObject source;
        ZaWFGroup* arm = source.addGroup("arm");
        for (int i = 0; i < 5; ++i)
            source.addVertex(vertex(static_cast<float>(i), 0, 0, {arm}));
        source.addTextureCoord(vertex(0, 0, 0));
        source.addTextureCoord(vertex(1, 0, 0));
        source.addNormal(vertex(0, 1, 0));
        source.addNormal(vertex(0, 0, 1));
        source.addElement(element(c.kind, c.v, c.t, c.n, "skin", {arm}));

        ZaWFObject copied(source);
        ZaWFObject assigned;
        assigned = source;
        ZaWFObject appended;
        // One record of each sort is put in first, so append has to move each index list by
        // exactly 1: vertex indices {1, 2, 3} become {2, 3, 4}.
        appended.addVertex(vertex(9, 9, 9));
        appended.addTextureCoord(vertex(9, 9, 9));
        appended.addNormal(vertex(9, 9, 9));
        appended.append(source);
        ZaWFObject added;
        // Passes a single record without its document. There is nothing to shift its indices by,
        // and its groups are left out of the checks below.
        added.addElement(*source.elements[0]);

        // Changing the source afterwards touches none of them.
        ZaWFElement& original = *source.elements[0];
        original.vertexIndices()[0] = 99;
        if (original.textureIndices().count() > 0)
            original.textureIndices()[0] = 99;
        if (original.normalIndices().count() > 0)
            original.normalIndices()[0] = 99;
        original.material = "other";
        // Besides changing the count, this pushes an element with three vertex indices in place
        // over the limit, so the source changes its storage while the copies must not notice.
        original.addVertexIndex(4);

        // Takes the list by value and returns the moved copy. Adding to each entry is right only
        // because no list in the table contains 0, which append would leave as it is.
        auto shifted = [](std::vector<int> list, int by) {
            for (int& i : list)
                i += by;
            return list;
        };
        struct Result
        {
            const char* title;
            const ZaWFObject* object;
            int by;
        };
        const Result results[] = {
            {"copied", &copied, 0}, {"assigned", &assigned, 0}, {"appended", &appended, 1}, {"added", &added, 0}};
        for (const Result& r : results) {
            SCOPED_TRACE(r.title);
            ASSERT_EQ(1u, r.object->elements.size());
            const ZaWFElement& e = *r.object->elements[0];
            EXPECT_EQ(c.kind, e.kind);
            EXPECT_EQ(static_cast<int>(c.v.size()), e.count());
            EXPECT_EQ(shifted(c.v, r.by), values(e.vertexIndices()));
            EXPECT_EQ(shifted(c.t, r.by), values(e.textureIndices()));
            EXPECT_EQ(shifted(c.n, r.by), values(e.normalIndices()));
            EXPECT_EQ(ZtStr("skin"), e.material);
            if (r.object != &added) {
                ASSERT_EQ(1u, e.groups.size());
                // Equal names are not enough: the pointer must be the group found in the result's
                // own document, not the one that belongs to the source.
                EXPECT_EQ(r.object->findGroup("arm"), e.groups[0]);
            }
        }
        EXPECT_EQ(static_cast<int>(c.v.size()) + 1, original.count());
        EXPECT_EQ(ZtStr("other"), original.material);
    }
}

// Records of one material share its name; giving one record another name, or none, leaves
// the others as they were, and a name whose last record is gone makes room for others.
TEST(ZaWFObjectTest, MaterialNamesAreSharedAndChangedOneRecordAtATime)
{
    ZaWFElement a;
    a.material = ZtStr("red");
    ZaWFElement b(a);
    EXPECT_TRUE(b.material.shares(a.material));
    // Assigning to one record makes it use another name; the stored text "red" must not be
    // rewritten, because a still refers to it.
    b.material = "blue";
    EXPECT_EQ(ZtStr("red"), a.material);
    EXPECT_EQ(ZtStr("blue"), b.material);
    EXPECT_STREQ("red", a.material.chars());

    ZaWFElement c;
    // This string is built separately, so sharing cannot come from copying a record. The name has
    // to be looked up by its text and found as the one a already uses.
    c.material = ZtStr("red");   // the same name, by its text
    EXPECT_TRUE(c.material.shares(a.material));
    EXPECT_TRUE(c.material == a.material);
    EXPECT_FALSE(c.material == b.material);

    ZaWFElement empty;
    empty.material = "";
    EXPECT_FALSE(empty.material.isNull());   // empty is a name, null is none
    EXPECT_EQ(ZtStr(""), empty.material);
    empty.material = ZtStr();
    EXPECT_TRUE(empty.material.isNull());
    EXPECT_TRUE(empty.material == ZtStr());

    {
        // The record dies at the end of the inner block and with it the last use of its name. The
        // next two names may take over the freed place, and must not be mistaken for each other or
        // for the old one.
        ZaWFElement gone;
        gone.material = "gone";
    }
    ZaWFElement later;
    later.material = "new";
    ZaWFElement again;
    again.material = "gone";
    EXPECT_EQ(ZtStr("new"), later.material);
    EXPECT_EQ(ZtStr("gone"), again.material);
    EXPECT_FALSE(later.material == again.material);

    const ZtStr held = a.material;   // a copy of the text outlives the record's hold
    // With these three assignments no record here uses "red" or "blue" any longer, so the string
    // held above must not depend on a record to stay valid.
    a.material = ZtStr();
    b.material = ZtStr();
    c.material = ZtStr();
    EXPECT_EQ(ZtStr("red"), held);

    // Read, the elements take the material current at each, and the document lists each
    // name once in order of first use.
    ZaWFObject object;
    ZtStatusChain status;
    // Three usemtl lines carry two different names. The third returns to "red", which must share
    // the first name again and add no third entry to the list; the last face has no line of its
    // own and takes over "red".
    std::istringstream in("v 0 0 0\nusemtl red\nf 1 1 1\nusemtl blue\nf 1 1 1\nusemtl red\nf 1 1 1\nf 1 1 1\n");
    object.read(in, status, false);
    ASSERT_EQ(4u, object.elements.size());
    const char* expected[] = {"red", "blue", "red", "red"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ZtStr(expected[i]), object.elements[i]->material) << i;
    EXPECT_TRUE(object.elements[2]->material.shares(object.elements[0]->material));
    ASSERT_EQ(2, object.materialNames.count());
    EXPECT_EQ(ZtStr("red"), object.materialNames[0]);
    EXPECT_EQ(ZtStr("blue"), object.materialNames[1]);
    object.elements[3]->material = "green";
    std::istringstream lines(written(object));
    std::string line, used;
    // Keeps only the material and face lines, in order. Reading line[0] is fine for an empty line
    // too, since a std::string yields a null character there.
    while (std::getline(lines, line))
        if (line.compare(0, 7, "usemtl ") == 0 || line[0] == 'f')
            used += line + "\n";
    EXPECT_EQ("usemtl red\nf 1 1 1\nusemtl blue\nf 1 1 1\nusemtl red\nf 1 1 1\nusemtl green\nf 1 1 1\n", used);
}

TEST(ZaWFObjectTest, VertexRecordWritesItsGroupLineAndPosition)
{
    ZaWFGroup a("a");
    ZaWFGroup b("b");
    std::ostringstream out;
    // Written one at a time, a vertex puts out its group line even without groups, as a bare "g".
    // Leaving out repeated group lines is the work of the document's write, not of the record.
    vertex(1, -0.5f, 2, {&a, &b}).write(out);
    vertex(3, 4, 5).write(out);
    EXPECT_EQ("g a b\nv 1.000000 -0.500000 2.000000\ng\nv 3.000000 4.000000 5.000000\n", out.str());
    // The null entry comes first on purpose: the search must pass it to find b, and must not read
    // a name from it when looking for a.
    EXPECT_TRUE(ZaWFHasGroupNamed({nullptr, &b}, ZtStr("b")));
    EXPECT_FALSE(ZaWFHasGroupNamed({nullptr, &b}, ZtStr("a")));
}

TEST(ZaWFObjectTest, WritesTheDocumentByteForByte)
{
    ZaWFObject object;
    object.materialLibrary = "parts.mtl";
    ZaWFGroup* arm = object.addGroup("arm");
    ZaWFGroup* leg = object.addGroup("leg");
    object.addVertex(vertex(0, 0, 0, {arm}));
    object.addVertex(vertex(1, 0, 0, {arm}));
    object.addVertex(vertex(0, 1, 0.5f, {arm, leg}));
    object.addVertex(vertex(-1.25f, 2, 3, {leg, arm}));   // same names: no new group line
    object.addTextureCoord(vertex(0.5f, 0.25f, 0));
    object.addNormal(vertex(0, 0, 1));
    object.paramVertices.push_back(new ZaWFParamVertex);   // never counted
    object.addElement(element(2, {1, 2, 3}, {1, 1, 1}, {1, 1, 1}, "red", {arm}));
    object.addElement(element(2, {1, 2, 3}, {}, {1, 1, 1}, "red", {arm}));
    // A 0 among the texture indices drops that part for one corner only, giving "2/1 3 4/1". The
    // null material writes no usemtl line.
    object.addElement(element(2, {2, 3, 4}, {1, 0, 1}, {}, nullptr, {arm, leg}));
    object.addElement(element(1, {1, 4}, {}, {}, "blue", {leg}));
    // Only the middle corner has a normal, so it alone gets the double slash: "1 2//1 4". Material
    // and groups match the line element before it, so neither is written again.
    object.addElement(element(2, {1, 2, 4}, {}, {0, 1, 0}, "blue", {leg}));

    // The usemtl line comes before the group line when both change. Group lines appear only when
    // the set of names differs from the one before: "g arm" is needed again before the first face,
    // since the last vertex was in both groups. Kind 2 is written as f and kind 1 as l.
    const std::string expected =
        "# Wavefront object file\n#\n#\n\n"
        "\nmtllib parts.mtl\n"
        "g arm\n"
        "v 0.000000 0.000000 0.000000\n"
        "v 1.000000 0.000000 0.000000\n"
        "g arm leg\n"
        "v 0.000000 1.000000 0.500000\n"
        "v -1.250000 2.000000 3.000000\n"
        "vt 0.500000 0.250000 0.000000\n"
        "vn 0.000000 0.000000 1.000000\n"
        "# 4 vertices\n"
        "\n# 0 vertex parms\n"
        "\n# 1 texture vertices\n"
        "\n# 1 normals\n\n"
        "# default smoothing group\n"
        "s 1\n\n"
        "usemtl red\n"
        "g arm\n"
        "f 1/1/1 2/1/1 3/1/1\n"
        "f 1//1 2//1 3//1\n"
        "g arm leg\n"
        "f 2/1 3 4/1\n"
        "usemtl blue\n"
        "g leg\n"
        "l 1 4\n"
        "f 1 2//1 4\n"
        "# 5 elements\n";
    EXPECT_EQ(expected, written(object));
}

TEST(ZaWFObjectTest, UngroupedFirstVertexGetsABareGroupLine)
{
    ZaWFObject object;
    // Both vertices have no groups, but the first still gets a "g" line, because nothing has been
    // written that it could match. The second equals the first and gets none.
    object.addVertex(vertex(1, 2, 3));
    object.addVertex(vertex(4, 5, 6));
    std::string text = written(object);
    EXPECT_NE(std::string::npos,
              text.find("\ng\nv 1.000000 2.000000 3.000000\nv 4.000000 5.000000 6.000000\n"))
        << text;

    // A read document carries the default group.
    std::string read = readAndWrite("v 1 2 3\n");
    // Unlike a vertex built in code, one read without a group line is put into a named group, so
    // the name is written in place of the bare "g".
    EXPECT_NE(std::string::npos, read.find("\ng [ungrouped]\nv 1.000000 2.000000 3.000000\n"))
        << read;
}

TEST(ZaWFObjectTest, NullMaterialAfterANamedOneKeepsTheRestOfTheFile)
{
    ZaWFObject object;
    for (int i = 0; i < 3; ++i)
        object.addVertex(vertex(static_cast<float>(i), 0, 0));
    object.addElement(element(2, {1, 2, 3}, {}, {}, "red"));
    // The element between the two red ones has no material and writes no usemtl line, but it does
    // end the run of "red": the third element has to name its material again.
    object.addElement(element(2, {3, 2, 1}));
    object.addElement(element(2, {2, 3, 1}, {}, {}, "red"));
    std::ostringstream out;
    object.write(out);
    // Sending a null character pointer to a stream can set its bad bit, after which further output
    // is dropped. A good stream and the closing count line show that the null name was not sent
    // that way.
    EXPECT_TRUE(out.good());
    const std::string text = out.str();
    EXPECT_NE(std::string::npos,
              text.find("usemtl red\nf 1 2 3\nf 3 2 1\nusemtl red\nf 2 3 1\n# 3 elements\n"))
        << text;
}

TEST(ZaWFObjectTest, ScalesOnlyPositions)
{
    ZaWFObject object;
    object.addVertex(vertex(1, -2, 3));
    object.addTextureCoord(vertex(0.5f, 0.5f, 0));
    object.addNormal(vertex(0, 1, 0));
    // A factor of 1 must change nothing; the factor 2 that follows then starts from the original
    // values, so y goes from -2 to -4.
    object.scale(1.0f);
    EXPECT_EQ(1.0f, object.vertices[0].x);
    object.scale(2.0f);
    EXPECT_EQ(2.0f, object.vertices[0].x);
    EXPECT_EQ(-4.0f, object.vertices[0].y);
    EXPECT_EQ(6.0f, object.vertices[0].z);
    EXPECT_EQ(0.5f, object.textureCoords[0].x);
    EXPECT_EQ(1.0f, object.normals[0].y);
}

TEST(ZaWFObjectTest, AppendShiftsEveryReferencePastTheExistingRecords)
{
    ZaWFObject object;
    // The receiving document ends up with three vertices, one texture coordinate, two normals and
    // one parameter vertex. These numbers are the shifts expected below, so changing a record here
    // changes the expected indices.
    ZaWFGroup* body = object.addGroup("body");
    for (int i = 0; i < 3; ++i)
        object.addVertex(vertex(0, 0, static_cast<float>(i), {body}));
    object.addTextureCoord(vertex(0, 0, 0));
    object.addNormal(vertex(0, 0, 1));
    object.addNormal(vertex(0, 1, 0));
    object.paramVertices.push_back(new ZaWFParamVertex);
    object.addMaterialName("red");

    ZaWFObject other;
    ZaWFGroup* otherBody = other.addGroup("body");
    ZaWFGroup* head = other.addGroup("head");
    other.addVertex(vertex(1, 0, 0, {otherBody}));
    other.addVertex(vertex(2, 0, 0, {head}));
    other.addTextureCoord(vertex(0, 0, 0));
    other.addNormal(vertex(1, 0, 0));
    other.paramVertices.push_back(new ZaWFParamVertex);
    other.addMaterialName("red");
    other.addMaterialName("blue");
    other.addElement(element(2, {1, 2}, {1, 0}, {0, 1}, "blue", {head, otherBody}));

    // This curve is not marked 2D, so both its vertex index and its special point are moved by the
    // three existing vertices: 2 becomes 5 and 1 becomes 4.
    ZaWFCurve* curve = new ZaWFCurve;
    curve->element.addVertexIndex(2);
    curve->specialPoints.append(1);
    other.bsplineCurves.push_back(curve);
    // Control points of a 2D curve are parameter vertices in the Wavefront format, so its indices
    // do not move by the vertex count. One parameter vertex is there already, and both 1s become
    // 2.
    ZaWFCurve* curve2 = new ZaWFCurve;
    curve2->is2D = true;
    curve2->element.addVertexIndex(1);
    curve2->specialPoints.append(1);
    curve2->element.setGroups({head});
    other.bezierCurves.push_back(curve2);
    // A surface mixes the shifts: its vertex index moves by 3, its texture index by 1 and its
    // normal by 2, giving 4, 2 and 3, while its special point becomes 2 like that of the 2D curve.
    ZaWFSurface* surface = new ZaWFSurface;
    surface->element.addVertexIndex(1);
    surface->element.setLastTextureIndex(1);
    surface->element.setLastNormalIndex(1);
    surface->specialPoints.append(1);
    other.bsplineSurfaces.push_back(surface);

    object.append(other);

    ASSERT_EQ(2u, object.groups.size());
    // The two "body" groups become one, and it is the object the receiver already had; pointers to
    // it taken before the append stay right. Only "head" is new.
    EXPECT_EQ(body, object.groups[0]);
    EXPECT_TRUE(object.groups[1]->name == "head");
    ASSERT_EQ(2, object.materialNames.count());
    EXPECT_TRUE(object.materialNames[1] == "blue");
    ASSERT_EQ(5u, object.vertices.size());
    EXPECT_EQ(body, object.vertices[3].groups[0]);
    EXPECT_EQ(object.groups[1], object.vertices[4].groups[0]);
    EXPECT_EQ(2u, object.textureCoords.size());
    EXPECT_EQ(3u, object.normals.size());
    EXPECT_EQ(2u, object.paramVertices.size());

    ASSERT_EQ(1u, object.elements.size());
    const ZaWFElement& face = *object.elements[0];
    EXPECT_EQ((std::vector<int>{4, 5}), values(face.vertexIndices()));
    EXPECT_EQ((std::vector<int>{2, 0}), values(face.textureIndices()));   // 0: still no index
    EXPECT_EQ((std::vector<int>{0, 3}), values(face.normalIndices()));
    // The element's group pointers are exchanged for those of the receiver one by one, in the same
    // order: head first, then body.
    EXPECT_EQ((std::vector<ZaWFGroup*>{object.groups[1], body}), face.groups);
    EXPECT_TRUE(face.material == "blue");

    ASSERT_EQ(1u, object.bsplineCurves.size());
    EXPECT_EQ((std::vector<int>{5}), values(object.bsplineCurves[0]->element.vertexIndices()));
    EXPECT_EQ((std::vector<int>{4}), values(object.bsplineCurves[0]->specialPoints));
    ASSERT_EQ(1u, object.bezierCurves.size());
    EXPECT_EQ((std::vector<int>{2}), values(object.bezierCurves[0]->element.vertexIndices()));
    EXPECT_EQ((std::vector<int>{2}), values(object.bezierCurves[0]->specialPoints));
    EXPECT_EQ(object.groups[1], object.bezierCurves[0]->element.groups[0]);
    ASSERT_EQ(1u, object.bsplineSurfaces.size());
    EXPECT_EQ((std::vector<int>{4}), values(object.bsplineSurfaces[0]->element.vertexIndices()));
    EXPECT_EQ((std::vector<int>{2}), values(object.bsplineSurfaces[0]->element.textureIndices()));
    EXPECT_EQ((std::vector<int>{3}), values(object.bsplineSurfaces[0]->element.normalIndices()));
    EXPECT_EQ((std::vector<int>{2}), values(object.bsplineSurfaces[0]->specialPoints));
}

TEST(ZaWFObjectTest, AppendingATwoVertexFaceToThreeVerticesGivesFourAndFive)
{
    ZaWFObject object;
    for (int i = 0; i < 3; ++i)
        object.addVertex(vertex(0, 0, static_cast<float>(i)));
    ZaWFObject other;
    other.addVertex(vertex(1, 0, 0));
    other.addVertex(vertex(2, 0, 0));
    other.addElement(element(2, {1, 2}));
    object.append(other);
    ASSERT_EQ(1u, object.elements.size());
    EXPECT_EQ((std::vector<int>{4, 5}), values(object.elements[0]->vertexIndices()));
}

TEST(ZaWFObjectTest, CopiesOwnTheirGroups)
{
    // Lives on the heap so that it can be deleted before the checks. Any group pointer still
    // leading into the source would then be dangling.
    ZaWFObject* source = new ZaWFObject;
    ZaWFGroup* a = source->addGroup("a");
    ZaWFGroup* twin = source->addGroup("a");   // namesakes stay apart
    source->addVertex(vertex(1, 2, 3, {a, twin}));
    source->addElement(element(2, {1}, {}, {}, "m", {twin}));
    ZaWFCurve* curve = new ZaWFCurve;
    curve->element.setGroups({a});
    source->bezierCurves.push_back(curve);

    ZaWFObject copy(*source);
    ZaWFObject assigned;
    // The target of the assignment is not empty. Its old group and vertex have to go, which the
    // size checks below confirm: two groups and one vertex, not three and two.
    assigned.addGroup("old");
    assigned.addVertex(vertex(9, 9, 9));
    assigned = *source;
    delete source;

    for (ZaWFObject* object : {&copy, &assigned}) {
        ASSERT_EQ(2u, object->groups.size());
        EXPECT_TRUE(object->groups[0]->name == "a");
        ASSERT_EQ(1u, object->vertices.size());
        // The two groups share a name, so looking them up by name would send both pointers to the
        // first. A copy must keep them apart by position, whereas append joins groups by name.
        EXPECT_EQ((std::vector<ZaWFGroup*>{object->groups[0], object->groups[1]}),
                  object->vertices[0].groups);
        EXPECT_EQ(object->groups[1], object->elements[0]->groups[0]);
        EXPECT_EQ(object->groups[0], object->bezierCurves[0]->element.groups[0]);
        EXPECT_TRUE(object->elements[0]->material == "m");
    }
}

TEST(ZaWFObjectTest, WriteReadWriteIsStable)
{
    const std::string text = readFile(fixture("cube.obj"));
    ASSERT_FALSE(text.empty());
    // The input text is not compared with the first result, since the writer may order and format
    // things its own way. What must hold is that the written form reads back to the very same
    // text.
    const std::string once = readAndWrite(text);
    EXPECT_EQ(once, readAndWrite(once));
}

TEST(ZaWFObjectTest, SavesPlainAndCompressedFiles)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ZaWFObject object;
    ZtStatusChain status;
    // The document is read once and its text kept as the reference for both files. The chain must
    // be without messages before the loop, because the same chain goes to each save and a pending
    // error would refuse it.
    std::istringstream in(readFile(fixture("cube.obj")));
    object.read(in, status, false);
    ASSERT_FALSE(status.hasMessages());
    const std::string expected = written(object);

    // The same call saves both files, and the name alone selects the form: with .gz at the end the
    // content is compressed. Reading back must give the same document either way.
    for (const char* name : {"cube.obj", "cube.obj.gz"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.at(name);
        object.write(ZtStr(path.c_str()), status);
        EXPECT_FALSE(status.hasMessages()) << messageTexts(status)[0];
        ZaWFObject back;
        back.read(path.c_str(), status, false);
        EXPECT_FALSE(status.hasMessages());
        EXPECT_EQ(expected, written(back));
    }
    // The plain file holds exactly what the stream version of write produces, with nothing added
    // for being saved to disk.
    EXPECT_EQ(expected, readFile(dir.at("cube.obj")));
    const std::string packed = readFile(dir.at("cube.obj.gz"));
    ASSERT_GE(packed.size(), 2u);
    // A gzip stream starts with the bytes 1f 8b, so this proves that the content was really
    // packed. Reading it back would not, if the reader also took plain text under that name.
    EXPECT_EQ('\x1f', packed[0]);
    EXPECT_EQ('\x8b', packed[1]);
}

TEST(ZaWFObjectTest, SaveIsJudgedByTheNewestMessageOfItsChain)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ZaWFObject object;
    object.addVertex(vertex(1, 2, 3));
    const std::string path = dir.at("pending.obj");
    const std::string refused = "Unable to open '" + path + "'.";

    // An error newest on the given chain refuses the save; the old file stays.
    ZtGlobalStatus().clear();
    // The global chain was emptied just before, since it outlives single tests and its messages
    // are compared at the end of this part.
    ZtStatusChain status;
    status.error("Older error.");
    writeFile(path, "old");
    object.write(ZtStr(path.c_str()), status);
    // Messages come newest first: the refusal is placed in front of the older error, which stays
    // on the chain.
    EXPECT_EQ((std::vector<std::string>{refused, "Older error."}), messageTexts(status));
    EXPECT_EQ("old", readFile(path));
    // The directory holds nothing but the old file, so a refused save leaves no temporary or
    // half-written file beside it.
    EXPECT_EQ(std::vector<std::string>{"pending.obj"}, dir.entries());
    EXPECT_TRUE(messageTexts(ZtGlobalStatus()).empty());

    // An error on the global chain is no concern of a save that reports elsewhere, and is
    // neither lost nor covered.
    status.clear();
    // Goes to the global chain, while the local one was just cleared; without the clearing its
    // older error would refuse this save as well.
    ZtError("Older error.");
    object.write(ZtStr(path.c_str()), status);
    EXPECT_TRUE(messageTexts(status).empty());
    EXPECT_EQ(written(object), readFile(path));
    EXPECT_EQ(std::vector<std::string>{"Older error."}, messageTexts(ZtGlobalStatus()));
    // Leaves the global chain empty for whatever test runs next in the same process; the following
    // one expects no messages there.
    ZtGlobalStatus().clear();
}

TEST(ZaWFObjectTest, SaveFailuresAreReported)
{
    ZaWFObject object;
    object.addVertex(vertex(1, 2, 3));

    ZtStatusChain status;
    // On Linux this device can be opened but fails each write as if the disk were full. A document
    // this small may sit in a buffer until it is flushed, so an error that shows up only at the
    // end must be noticed too.
    object.write(ZtStr("/dev/full"), status);
    std::vector<std::string> messages = messageTexts(status);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Unable to write '/dev/full'.", messages[0]);

    // The write error has to be removed first. Left on the chain, it would refuse the next save by
    // itself, and the missing directory would not be tested.
    status.clear();
    object.write(ZtStr("/nonexistent-dir/x.obj"), status);
    messages = messageTexts(status);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Unable to open '/nonexistent-dir/x.obj'.", messages[0]);
    // Both failures were reported on the chain that was passed in, and nothing may have gone to
    // the global one besides.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

}  // namespace
