/*
 * Exercises an in-memory skeleton document: lookups, copying, clearing, unit conversion, hierarchy
 * queries, skin selection, skin file times and the text dump. The tests build a ZaASFDocument by
 * hand through addRoot, addBone and addSkin, so no parser is involved and duplicate names, stray
 * parents or cycles can be set up at will. The helpers return the raw pointers they appended, and
 * the expectations compare those pointers, which shows which of several nodes with the same name
 * or id was found.
 */
#include "ZaASFDocument.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <utime.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

ZaASFRoot* addRoot(ZaASFDocument& doc, const char* name, int id = 0)
{
    ZaASFRoot* r = new ZaASFRoot;
    r->name = ZtStr(name);
    r->id = id;
    doc.roots.append(r);
    return r;
}

// A null name leaves the bone's name unset, which the lookups tell apart from an empty one. Of the
// links only the upward ones are set; a test that needs firstChild must set it itself.
ZaASFBone* addBone(ZaASFDocument& doc, const char* name, ZaASFRoot* root, ZaASFBone* parent, int id = 0)
{
    ZaASFBone* b = new ZaASFBone;
    if (name)
        b->name = ZtStr(name);
    b->root = root;
    b->parent = parent;
    b->id = id;
    doc.bones.append(b);
    return b;
}

ZaASFSkin* addSkin(ZaASFDocument& doc, const char* name, const char* link)
{
    ZaASFSkin* s = new ZaASFSkin;
    s->name = name;
    s->link = link;
    doc.skins.append(s);
    return s;
}

// Copies the pointers of a linked list into a vector, in list order, so that a test can index them
// or compare the whole sequence with one ==. The objects are not copied, so changes made through
// the vector reach the document.
template <class T>
std::vector<T*> items(const ZtList<T*>& list)
{
    std::vector<T*> out;
    typename ZtList<T*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<T*>::cell(r.begin));
    return out;
}

TEST(ZaASFDocumentTest, LookupsByNameTakeTheLastAndByIdTheFirst)
{
    ZaASFDocument doc;
    ZaASFRoot* first = addRoot(doc, "r", 5);
    ZaASFRoot* second = addRoot(doc, "r", 5);
    ZaASFBone* b1 = addBone(doc, "b", first, nullptr, 2);
    ZaASFBone* b2 = addBone(doc, "b", first, b1, 2);
    addBone(doc, nullptr, first, nullptr, 9);
    addBone(doc, "", first, nullptr, 5);
    // The same expectations run with and without a lookup scope, so a difference between the two
    // ways of searching fails under the trace name passed in.
    auto expectLookups = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_EQ(doc.findRoot("r"), second);
        EXPECT_EQ(doc.findRootById(5), first);
        EXPECT_EQ(doc.findBone("b"), b2);
        EXPECT_EQ(doc.findBoneById(2), b1);
        EXPECT_EQ(doc.findNode("r"), second);
        EXPECT_EQ(doc.findNode("b"), b2);
        EXPECT_EQ(doc.findNode("missing"), nullptr);
        EXPECT_EQ(doc.findRootById(0), nullptr);
        EXPECT_EQ(doc.findBoneById(-1), nullptr);
        int position = -1;
        EXPECT_EQ(doc.findNodeById(9, &position), doc.bones[2]);
        // The position counts within the node's own list: the bone is at 2 among the bones, not at
        // 4 after the two roots.
        EXPECT_EQ(position, 2);
        EXPECT_EQ(doc.findNodeById(5, &position), first);   // roots before bones
        EXPECT_EQ(position, 0);
        position = -1;
        EXPECT_EQ(doc.findNodeById(7, &position), nullptr);
        EXPECT_EQ(position, -1);
        EXPECT_EQ(doc.maxRootId(), 5);
        EXPECT_EQ(doc.maxBoneId(), 9);
        EXPECT_EQ(doc.findBone(nullptr), doc.bones[2]);   // an unset name acts as null
        EXPECT_EQ(doc.findBone(""), doc.bones[3]);        // and differs from an empty one
    };
    expectLookups("walked");
    {
        const ZaASFDocument::LookupScope scope(doc);
        expectLookups("indexed");
        {
            const ZaASFDocument::LookupScope nested(doc);
            expectLookups("nested");
        }
        expectLookups("indexed after the nested scope");
    }
    // Once the scope is over, changes show again.
    b2->name = ZtStr("c");
    EXPECT_EQ(doc.findBone("b"), b1);
}

TEST(ZaASFDocumentTest, CopyRelinksBonesByName)
{
    ZaASFDocument doc;
    doc.header.version = ZaASFVersion21;
    doc.header.name = "skeleton";
    doc.header.lengthUnits = ZaASFUnits(1, true, ZaASFUnits::Centimetres);
    ZaASFRoot* root = addRoot(doc, "hips");
    ZaASFBone* b1 = addBone(doc, "b", root, nullptr);
    // Two bones share a name on purpose: a copy that finds parents by name cannot tell them apart.
    ZaASFBone* b2 = addBone(doc, "b", root, nullptr);
    ZaASFBone* c1 = addBone(doc, "c1", root, b1);
    ZaASFBone* c2 = addBone(doc, "c2", root, b2);
    b1->firstChild = c1;
    root->bodymass = 3;
    addSkin(doc, "skin", "hips")->fromImportingFile = true;
    doc.skinPaths.append(ZtPath(ZtStr("/tmp/skin.obj")));

    ZaASFDocument copy(doc);
    ASSERT_EQ(copy.bones.count(), 4);
    // c1 hung under b1, at index 0, but the search for "b" takes the last match, so its copy hangs
    // under index 1. The firstChild of b1 is c1, whose name is unique, so the copied b1 still
    // points at it.
    EXPECT_EQ(copy.bones[2]->parent, copy.bones[1]);
    EXPECT_EQ(copy.bones[3]->parent, copy.bones[1]);
    EXPECT_EQ(copy.bones[0]->firstChild, copy.bones[2]);
    EXPECT_EQ(copy.bones[0]->root, copy.roots[0]);
    EXPECT_NE(copy.roots[0], root);
    EXPECT_EQ(copy.roots[0]->bodymass, 3.0f);
    EXPECT_EQ(copy.header.name, "skeleton");
    ASSERT_TRUE(copy.header.lengthUnits);
    EXPECT_EQ(copy.header.lengthUnits->unit, ZaASFUnits::Centimetres);
    EXPECT_FALSE(copy.header.massUnits);
    ASSERT_EQ(copy.skins.count(), 1);
    EXPECT_TRUE(items(copy.skins)[0]->fromImportingFile);
    EXPECT_EQ(copy.skinPaths.count(), 1);
    (void)c2;

    copy = copy;   // self-assignment keeps everything
    EXPECT_EQ(copy.bones.count(), 4);

    // A bone whose parent has no counterpart in the copy gets no parent.
    ZaASFDocument other;
    ZaASFBone outside;
    outside.name = ZtStr("elsewhere");
    addBone(other, "x", nullptr, &outside);
    ZaASFDocument otherCopy(other);
    EXPECT_EQ(otherCopy.bones[0]->parent, nullptr);
}

TEST(ZaASFDocumentTest, ClearKeepsVersionAndUnits)
{
    ZaASFDocument doc;
    doc.header.version = ZaASFVersion11;
    doc.header.angleUnits = ZaASFUnits(1, true, ZaASFUnits::Radians);
    doc.header.name = "n";
    doc.header.documentation = "d";
    doc.header.importsCombined = true;
    doc.header.imports.push_back(ZaASFImport());
    addRoot(doc, "r");
    addSkin(doc, "s", nullptr);
    doc.clear();
    EXPECT_EQ(doc.header.version, ZaASFVersion11);
    ASSERT_TRUE(doc.header.angleUnits);
    EXPECT_TRUE(doc.header.name.isNull());
    EXPECT_TRUE(doc.header.documentation.isNull());
    EXPECT_FALSE(doc.header.importsCombined);
    EXPECT_TRUE(doc.header.imports.empty());
    EXPECT_EQ(doc.roots.count() + doc.skins.count(), 0);
}

// The first two arguments of ZaASFUnits are a factor and whether to multiply by it: with 2, true
// and degrees, 45 becomes 90 degrees; with 2, false and radians, 3 becomes 1.5 radians. Without
// units in the header, angles count as degrees, lengths as inches and masses as kilograms.
TEST(ZaASFDocumentTest, Units)
{
    ZaASFDocument doc;
    EXPECT_FLOAT_EQ(doc.angleToRadians(180), 180 * 0.017453292f);
    EXPECT_EQ(doc.lengthUnitsOrDefault().unit, ZaASFUnits::Inches);
    EXPECT_EQ(doc.massUnitsOrDefault().unit, ZaASFUnits::Kilograms);
    doc.header.angleUnits = ZaASFUnits(2, true, ZaASFUnits::Degrees);
    EXPECT_FLOAT_EQ(doc.angleToRadians(45), 90 * 0.017453292f);
    doc.header.angleUnits = ZaASFUnits(2, false, ZaASFUnits::Radians);
    EXPECT_FLOAT_EQ(doc.angleToRadians(3), 1.5f);
}

TEST(ZaASFDocumentTest, HierarchyQueries)
{
    ZaASFDocument doc;
    ZaASFRoot* hips = addRoot(doc, "hips");
    ZaASFRoot* other = addRoot(doc, "other");
    ZaASFBone* spine = addBone(doc, "spine", hips, nullptr, 1);
    ZaASFBone* neck = addBone(doc, "neck", hips, spine, 2);
    ZaASFBone* head = addBone(doc, "head", hips, neck);
    ZaASFBone* leg = addBone(doc, "leg", other, nullptr);
    ZaASFBone* loose = addBone(doc, "loose", nullptr, nullptr);
    neck->dofs.append(ZaASFDof_RX);
    // leg's entry belongs to the group formed by neck's list, so leg counts as having DOFs but not
    // as having its own: 2 bones against 1 below.
    leg->dofs.append(ZaASFDof_RX)->group = &neck->dofs;

    ZtList<ZaASFBone*> under;
    doc.bonesUnderRoot("hips", under);
    // Only bones directly under the root are given: neck and head also have hips as their root,
    // but they have a parent bone.
    EXPECT_EQ(items(under), (std::vector<ZaASFBone*>{spine}));
    ZtList<ZaASFBone*> children;
    doc.childBones(children, "neck");
    EXPECT_EQ(items(children), (std::vector<ZaASFBone*>{head}));
    ZtList<ZaASFBone*> byId;
    doc.childBonesById(byId, 1);
    EXPECT_EQ(items(byId), (std::vector<ZaASFBone*>{neck}));
    ZtList<ZaASFNode*> nodes;
    doc.collectNodes(nodes);
    EXPECT_EQ(nodes.count(), 7);

    EXPECT_EQ(doc.countBonesWithDofs(), 2);
    EXPECT_EQ(doc.countBonesWithOwnDofs(), 1);
    EXPECT_EQ(doc.countRootsWithDofs(), 0);

    EXPECT_TRUE(doc.isBelow("head", "neck"));
    EXPECT_TRUE(doc.isBelow("head", "hips"));
    EXPECT_FALSE(doc.isBelow("head", "other"));
    EXPECT_FALSE(doc.isBelow("spine", "head"));
    EXPECT_FALSE(doc.isBelow("nobody", "hips"));
    EXPECT_FALSE(doc.isBelow("loose", "hips"));

    // A cycle of parents ends after as many steps as there are bones.
    spine->parent = head;
    // head's root is still hips, yet the answer is false: the root counts only where the chain of
    // parents ends, and head, neck, spine now go round. spine itself is met on the way, so the
    // next query holds.
    EXPECT_FALSE(doc.isBelow("head", "hips"));
    EXPECT_TRUE(doc.isBelow("head", "spine"));
    (void)other;
    (void)loose;
}

TEST(ZaASFDocumentTest, Skins)
{
    ZaASFDocument doc;
    doc.header.version = ZaASFVersion21;
    ZaASFRoot* hips = addRoot(doc, "hips");
    ZaASFRoot* feet = addRoot(doc, "feet");
    ZaASFBone* spine = addBone(doc, "spine", hips, nullptr);
    ZaASFBone* head = addBone(doc, "head", hips, spine);
    addBone(doc, "toe", feet, nullptr);
    EXPECT_TRUE(doc.usedSkinIndices().empty());

    addSkin(doc, "unlinked", nullptr);
    addSkin(doc, "body", "root");
    addSkin(doc, "face", "head");
    // An unset link is looked up as "root", which body has at index 1; the skin without a link at
    // index 0 is not the match.
    EXPECT_EQ(doc.skinIndexForLink(ZtStr()), 1);
    EXPECT_EQ(doc.skinIndexForLink("head"), 2);
    EXPECT_EQ(doc.skinIndexForLink("spine"), -1);
    EXPECT_EQ(doc.skinIndexOf(*hips), -1);   // a root's own link only
    // spine has no skin of its own, so the search goes down to its child head and finds face at 2.
    EXPECT_EQ(doc.skinIndexOf(*spine), 2);
    EXPECT_EQ(doc.usedSkinIndices(), (std::vector<int>{2}));
    EXPECT_EQ(doc.findSkin("face"), items(doc.skins)[2]);
    EXPECT_EQ(doc.findSkin("none"), nullptr);

    // A cycle of parents does not keep the search going.
    spine->parent = head;
    EXPECT_EQ(doc.skinIndexOf(*spine), 2);
    items(doc.skins)[2]->link = "elsewhere";
    EXPECT_EQ(doc.skinIndexOf(*spine), -1);

    // Skins but no link found: the first skin.
    EXPECT_EQ(doc.usedSkinIndices(), (std::vector<int>{0}));
    doc.header.version = ZaASFVersionUnset;
    EXPECT_TRUE(doc.usedSkinIndices().empty());
    EXPECT_FALSE(doc.skinFilesChanged());
    // In version 1.1 the skins come from skinPaths, so the three entries in skins count for
    // nothing until a path is added.
    doc.header.version = ZaASFVersion11;
    EXPECT_TRUE(doc.usedSkinIndices().empty());
    doc.skinPaths.append(ZtPath(ZtStr("/nonexistent/skin")));
    EXPECT_EQ(doc.usedSkinIndices(), (std::vector<int>{0}));
}

TEST(ZaASFDocumentTest, SkinFileTimes)
{
    const std::string path = std::string(RIGSMITH_BINARY_DIR) + "/asf_document_skin.obj";
    // The temporary stream is closed at the end of this statement; a later flush would overwrite
    // the file time set below.
    std::ofstream(path) << "v 0 0 0\n";
    struct utimbuf old = {1000000, 1000000};
    ASSERT_EQ(utime(path.c_str(), &old), 0);

    ZaASFDocument doc;
    doc.header.version = ZaASFVersion11;
    ZtArray<ZtStr> paths;
    paths.setSize(1);
    paths[0] = path.c_str();
    doc.setSkinPaths(paths);
    EXPECT_EQ(doc.skinPaths[0].time(), 1000000);
    EXPECT_FALSE(doc.skinFilesChanged());
    struct utimbuf later = {2000000, 2000000};
    ASSERT_EQ(utime(path.c_str(), &later), 0);
    // The document still holds 1000000 while the file now has 2000000; refreshSkinTimes takes over
    // the new time and the difference is gone.
    EXPECT_TRUE(doc.skinFilesChanged());
    doc.refreshSkinTimes();
    EXPECT_FALSE(doc.skinFilesChanged());

    doc.header.version = ZaASFVersion22;
    ZaASFSkin* skin = addSkin(doc, "s", nullptr);
    skin->path = ZtPath(ZtStr(path.c_str()));
    // In this version the paths sit in the skins. This one was assigned without a refresh, so it
    // counts as changed until its file time is taken.
    EXPECT_TRUE(doc.skinFilesChanged());
    doc.refreshSkinTimes();
    EXPECT_FALSE(doc.skinFilesChanged());
    std::remove(path.c_str());
}

TEST(ZaASFDocumentTest, DumpBones)
{
    ZaASFDocument doc;
    ZaASFBone* a = addBone(doc, "a", nullptr, nullptr, 3);
    addBone(doc, "b", nullptr, a);
    addBone(doc, nullptr, nullptr, a);
    std::ostringstream out;
    doc.dumpBones(out);
    std::ostringstream address;
    // How a pointer prints, null included, is up to the standard library, so the expected text is
    // made with the same operator.
    address << static_cast<const void*>(a);
    std::ostringstream none;
    none << static_cast<const void*>(nullptr);
    // An id of 0 prints as none, and the third bone, which has no name, does not appear at all.
    EXPECT_EQ(out.str(), "*** bone list ***\n  Bone: a\n    id: 3\n    parent: ptr = " + none.str() +
                             "\n  Bone: b\n    id: none\n    parent: ptr = " + address.str() +
                             " name = a id = 3\n*** end ***\n");
}

TEST(ZaASFDocumentTest, AppendCopies)
{
    ZaASFDocument source;
    ZaASFRoot* r = addRoot(source, "r");
    ZaASFBone* b = addBone(source, "b", r, nullptr);
    ZaASFSkin* s = addSkin(source, "s", "b");
    s->prefixFrom = "L_";
    ZaASFDocument target;
    target.appendBoneCopy(*b);
    target.appendSkinCopy(*s);
    EXPECT_EQ(target.bones[0]->root, r);   // the caller relinks
    EXPECT_EQ(items(target.skins)[0]->prefixFrom, "L_");
    EXPECT_EQ(items(target.skins)[0]->units.unit, ZaASFUnits::Centimetres);
}

}  // namespace
