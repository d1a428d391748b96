// Matching a motion-capture document to a skeleton by DOF order: each node's values
// follow the skeleton node's DOF list and then its attributes, or those of the node of
// the same name in the document's reference skeleton when it has one.
#include "ZaAMCMotion.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZtFatal.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"

namespace {

// Lies above any id in use, so an unused position can be told from an attribute in a tag, whose id
// is below 1, and from a real variable, whose id is 1 or more.
const int kNoTarget = INT_MAX;

// What one channel position of one node writes.
struct ChannelTarget
{
    int sysVarId = kNoTarget;   // below 1: an attribute kept in a frame tag
    // At most one of the three flags is set, and it selects the unit conversion in storeValue.
    // With none set, as for attributes, the number is stored unconverted.
    bool rotation = false;
    bool translation = false;
    bool scale = false;
    const ZaASFNode* node = nullptr;
    ZtStr attribute;            // null for DOF channels
};

// A value of an attribute without a system variable, waiting for its frame.
struct PendingAttribute
{
    // Points into the current sample's value list, so it is good only while that sample is being
    // applied.
    const ZaAMCChannelValue* value;
    ZtStr attribute;
    const ZaASFNode* node;
};

std::string text(const ZtStr& s)
{
    return s.isNull() ? std::string() : std::string(s.chars());
}

void warn(const std::string& message)
{
    ZtGlobalStatus().warning(ZtStr(message.c_str()));
}

// Only records the error; the caller has to stop by returning false.
void fail(const std::string& message)
{
    ZtGlobalStatus().error(ZtStr(message.c_str()));
}

std::string channelTypeText(int code)
{
    const char* name = ZaAMCChannelTypeName(code);
    return name ? name : std::to_string(code);
}

// The variable a DOF code drives in the body map with its flags; id 0 when there is none.
ChannelTarget dofTarget(int code, const ZaUnlockedBodyMap& bodyMap, const ZaASFNode& node)
{
    if (code == -2)
        ZtFatal("Unsupported transform type.");
    if (code == -1)
        ZtFatal("Invalid transform type.");
    ChannelTarget t;
    t.node = &node;
    switch (code) {
    case ZaASFDof_TX: t.sysVarId = bodyMap.txSysVarId(); t.translation = true; break;
    case ZaASFDof_TY: t.sysVarId = bodyMap.tySysVarId(); t.translation = true; break;
    case ZaASFDof_TZ: t.sysVarId = bodyMap.tzSysVarId(); t.translation = true; break;
    case ZaASFDof_RX: t.sysVarId = bodyMap.rxSysVarId(); t.rotation = true; break;
    case ZaASFDof_RY: t.sysVarId = bodyMap.rySysVarId(); t.rotation = true; break;
    case ZaASFDof_RZ: t.sysVarId = bodyMap.rzSysVarId(); t.rotation = true; break;
    case ZaASFDof_SX: t.sysVarId = bodyMap.scaleX; t.scale = true; break;
    case ZaASFDof_SY: t.sysVarId = bodyMap.scaleY; t.scale = true; break;
    case ZaASFDof_SZ: t.sysVarId = bodyMap.scaleZ; t.scale = true; break;
    // The explicit 0 matters: left at the default kNoTarget, an unknown code would pass the "below
    // 1" test in buildNodeTargets and be taken for an unused position instead of an error.
    default: t.sysVarId = 0; break;
    }
    return t;
}

class DOFOrderMatching
{
public:
    DOFOrderMatching(ZaMotion& motion, const ZaASFDocument& asf, const ZaASFDocument* reference,
                     ZaAMCDocument& amc, const ZaMapping& mapping)
        : motion_(motion), asf_(asf), reference_(reference), amc_(amc), mapping_(mapping)
    {
    }

    void run()
    {
        // Reads the first sample, so the document must hold at least one; ZaApplyAMCByDOFOrder
        // returns early otherwise.
        warnBonesWithoutMotion();
        if (!buildTargets())
            return;
        // An error newest here, an earlier one too, ends the application unreported.
        if (ZtLastStatusIsError())
            return;
        // findNode only collects what it dropped or redirected, so the report has to wait until
        // all targets are built.
        reportMatching();
        applySamples();
    }

private:
    // Looks only at the first sample and only at bones with DOFs; roots are not checked. The zeros
    // the warning speaks of come from the zero-filled values in applySamples, which no target
    // overwrites for such a bone.
    void warnBonesWithoutMotion()
    {
        ZaAMCSample& first = amc_.samples[0];
        for (int i = 0; i < asf_.bones.count(); ++i) {
            const ZaASFBone* bone = asf_.bones[i];
            if (bone->dofs.isEmpty())
                continue;
            const ZtStr name = bone->nameOrNull();
            if (!first.findDOFGroup(name.isNull() ? nullptr : name.chars()))
                warn("Adding zero values for dofs of bone \"" + text(name) +
                     "\". The AMC does not contain motion for this bone.");
        }
    }

    // The skeleton node an AMC node drives; null when the entry is dropped.
    const ZaASFNode* findNode(const ZtStr& name, const std::map<ZtStr, const ZaASFBone*>& bones)
    {
        if (!name.isNull()) {
            auto it = bones.find(name);
            if (it != bones.end())
                return it->second;
            if (const ZaASFRoot* root = asf_.findRoot(name.chars()))
                return root;
        }
        // Reached only when the skeleton has no bone or root called "root". The chosen root's name
        // is kept for reportMatching.
        if (name == "root" && amc_.version < 2.1f && asf_.supportsLevel(2) && asf_.roots.count() > 0) {
            rootForAMC1_ = asf_.roots[0]->nameOrNull();
            rootForAMC1Set_ = true;
            return asf_.roots[0];
        }
        if (!asf_.supportsLevel(2) && reference_) {
            const ZaASFNode* r = name.isNull() ? nullptr : reference_->findNode(name.chars());
            if (r && r->isRoot() && asf_.roots.count() > 0) {
                // Several reference roots can end up on the one skeleton root; the report names
                // only the first of them.
                if (!referenceRootSet_) {
                    referenceRoot_ = name;
                    referenceRootSet_ = true;
                }
                return asf_.roots[0];
            }
            return nullptr;   // dropped without a word
        }
        unmatched_ += (unmatched_.empty() ? "" : ", ") + text(name);
        return nullptr;
    }

    // False after an error that ends the application.
    bool buildTargets()
    {
        std::map<ZtStr, const ZaASFBone*> bones;   // a later bone shadows an earlier one
        for (int i = 0; i < asf_.bones.count(); ++i)
            if (!asf_.bones[i]->nameOrNull().isNull())
                bones[asf_.bones[i]->nameOrNull()] = asf_.bones[i];

        // One list per entry of the node table, in the same order. A list left empty marks a
        // dropped node, and applySamples skips it.
        targets_.assign(static_cast<size_t>(amc_.nodeNames.count()), std::vector<ChannelTarget>());
        for (int j = 0; j < amc_.nodeNames.count(); ++j) {
            const ZtStr amcName = ZaAMCNameToStr(amc_.nodeNames.names[static_cast<size_t>(j)]);
            const ZaASFNode* node = findNode(amcName, bones);
            if (!node)
                continue;
            const ZaUnlockedBodyMap* bodyMap = mapping_.bodyMap(node->id);
            // A node without any body map is only warned about and left out, while a body map that
            // lacks one of the node's DOFs ends the application in buildNodeTargets.
            if (!bodyMap) {
                warn("The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '" +
                     text(amcName) + "'.");
                continue;
            }
            if (!buildNodeTargets(*node, *bodyMap, amcName, targets_[static_cast<size_t>(j)]))
                return false;
        }
        return true;
    }

    // Lays out one node's value positions: all DOFs first, then the attributes. The reference node
    // sets the layout when there is one, but the targets written always belong to the skeleton
    // node. Returns false only when a DOF has no system variable.
    bool buildNodeTargets(const ZaASFNode& node, const ZaUnlockedBodyMap& bodyMap, const ZtStr& amcName,
                          std::vector<ChannelTarget>& targets)
    {
        const ZtStr nodeName = node.nameOrNull();
        // Searched by the skeleton node's name, not the AMC name, because findNode may have
        // redirected a root to one with another name.
        const ZaASFNode* ref = reference_ && !nodeName.isNull() ? reference_->findNode(nodeName.chars()) : nullptr;
        const ZaASFNode& layout = ref ? *ref : node;
        targets.assign(static_cast<size_t>(layout.dofs.count() + layout.attrs.count()), ChannelTarget());

        // DOFs: each at its position in the layout, so a DOF the node lacks leaves its
        // position without target instead of shifting the later values.
        std::vector<std::pair<int, int>> dofs;   // position, code
        if (ref) {
            // With a reference order of tx, ty, tz, rx, ry, rz and a node that has only rx and rz,
            // the pairs get positions 3 and 5; positions 0, 1, 2 and 4 keep kNoTarget and their
            // values are passed over.
            for (int p = 0; p < ref->dofs.count(); ++p) {
                const int code = ref->dofs.entries[static_cast<size_t>(p)]->type;
                if (node.dofs.indexOf(code) >= 0)
                    dofs.emplace_back(p, code);
            }
            // Counts are compared first, so the walk stays inside both lists. A different order
            // only brings the warning: each value still reaches its variable by DOF code.
            bool sameOrder = static_cast<int>(dofs.size()) == node.dofs.count();
            for (size_t i = 0; sameOrder && i < dofs.size(); ++i)
                sameOrder = dofs[i].second == node.dofs.entries[i]->type;
            if (!sameOrder)
                warn("The ASF dof order for \"" + text(nodeName) + "\" does not match the Reference ASF.");
        } else {
            for (int p = 0; p < node.dofs.count(); ++p)
                dofs.emplace_back(p, node.dofs.entries[static_cast<size_t>(p)]->type);
        }
        for (const auto& d : dofs) {
            ChannelTarget t = dofTarget(d.second, bodyMap, node);
            if (t.sysVarId < 1) {
                fail("No " + channelTypeText(d.second) + ".");
                fail("The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '" +
                     text(amcName) + "'.");
                return false;
            }
            targets[static_cast<size_t>(d.first)] = t;
        }

        // Attributes after all DOF positions of the layout.
        std::vector<std::pair<int, const ZaASFAttr*>> attrs;   // position, the node's attribute
        if (ref) {
            // Counts every reference attribute, also those the node lacks. With 3 reference DOFs
            // and attributes a, b, c, of which the node has a and c, c gets position 3 + 2 = 5.
            int k = 0;
            for (const ZaASFAttr* a : ref->attrs) {
                if (const ZaASFAttr* own = node.findAttr(a->name.isNull() ? "" : a->name.chars()))
                    attrs.emplace_back(ref->dofs.count() + k, own);
                ++k;
            }
            if (static_cast<int>(attrs.size()) != node.attrs.count()) {
                warn("The number of attributes (" + std::to_string(attrs.size()) + ") for \"" + text(nodeName) +
                     "\" in the Reference ASF does not match the original ASF (" +
                     std::to_string(node.attrs.count()) + ").");
            } else {
                // The order is compared only when the counts agree, which keeps attrs[i++] in
                // range.
                size_t i = 0;
                bool sameOrder = true;
                for (const ZaASFAttr* own : node.attrs)
                    sameOrder = sameOrder && attrs[i++].second == own;
                if (!sameOrder)
                    warn("The attribute order for \"" + text(nodeName) +
                         "\" in the Reference ASF does not match the original ASF.");
            }
        } else {
            // The position -1 stands for "not yet known"; the loop below hands out the real one.
            for (const ZaASFAttr* a : node.attrs)
                attrs.emplace_back(-1, a);
        }
        int next = node.dofs.count();   // without a reference, attributes the body map knows fill up
        for (const auto& a : attrs) {
            const ZaBodyMapAttribute* m = bodyMap.findAttribute(a.second->name);
            if (!m)
                continue;
            // Without a reference, a node with 3 DOFs whose body map knows two attributes places
            // them at 3 and 4. The position cannot pass the end, as targets has room for all DOFs
            // and attributes.
            const int position = a.first >= 0 ? a.first : next++;
            ChannelTarget& t = targets[static_cast<size_t>(position)];
            // May be below 1, which sends the value to the frame tags rather than to storeValue.
            t.sysVarId = m->sysVarId;
            t.node = &node;
            t.attribute = a.second->name;
        }
        return true;
    }

    void reportMatching()
    {
        if (referenceRootSet_)
            warn("An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named \"" + text(referenceRoot_) +
                 "\" was chosen to match to the root node of the skeleton based on the AMC's Reference ASF.");
        if (!unmatched_.empty())
            warn("The following skeleton nodes are specified in the amc but not in the asf.  The motion for "
                 "these skeleton nodes will be ignored: " + unmatched_ + ".");
        if (rootForAMC1Set_)
            warn("An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named \"root\".  "
                 "The AMC root's data will instead be placed on the ASF root named \"" + text(rootForAMC1_) + "\".");
    }

    // False after the value error that ends the application.
    bool storeValue(const ChannelTarget& t, const ZaAMCChannelValue& v, ZtArray<ZaVar>& values)
    {
        // Doubles, quoted texts and words are refused here, each with its own wording in the
        // message. A value marked unknown skips the test whatever its type and goes on to
        // ZaAMCValueNumber.
        if (!v.unknown && (v.type == ZaAMCChannelValue::Double || v.type == ZaAMCChannelValue::Quoted ||
                           v.type == ZaAMCChannelValue::Word)) {
            std::string valueText;
            const char* kind = "double";
            if (v.type == ZaAMCChannelValue::Double) {
                char buffer[512];
                ZtClassicFormat(buffer, sizeof buffer, "%lf", v.number);
                valueText = buffer;
            } else {
                valueText = text(v.text());
                kind = v.type == ZaAMCChannelValue::Quoted ? "string" : "user-defined";
            }
            fail("Invalid value \"" + valueText + "\" for " + text(t.node->nameOrNull()) +
                 ". Expecting a floating point value, not a " + kind + " value.");
            fail("The AMC is incompatible with the ASF.");
            return false;
        }
        float x = ZaAMCValueNumber(v);
        // Brings the number to what the variables hold: radians, inches, or for a scale the
        // distance from 1, so that a factor of 1.5 becomes 0.5.
        if (t.rotation)
            x = ZaAMCAngleToRadians(units_.angle, x);
        else if (t.translation)
            x = units_.length.lengthToInches(x);
        else if (t.scale)
            x -= 1.0f;
        // Ids count from 1, so id 1 writes values[0]. An id beyond the array is passed over and
        // still counts as success; the caller keeps out ids below 1.
        if (t.sysVarId - 1 < values.count())
            values[t.sysVarId - 1] = x;
        return true;
    }

    void applySamples()
    {
        // units_ is set only here, so storeValue must not be called earlier.
        units_ = ZaAMCEffectiveUnits(amc_, asf_);
        ZtArray<ZaVar> values;
        // Filled once, before the loop: a node without values in a sample keeps those of the
        // sample before, and one never given stays at 0.
        values.setSize(mapping_.numSysVars(), ZaVar(0.0f));
        ZtArray<bool> hasFraction;
        hasFraction.setSize(static_cast<int>(amc_.timecodeSpecs.size()), false);
        std::set<ZtStr> missing, extra;
        const ZaAMCValueList none;

        // The attributes kept in tags, node by node (roots, then bones).
        std::vector<std::pair<const ZaASFNode*, ZtStr>> tagAttributes;
        ZtList<ZaASFNode*> nodes;
        asf_.collectNodesWithAttrs(nodes);
        for (const ZaASFNode* n : nodes)
            for (const ZaASFAttr* a : n->attrs)
                if (!ZaASFAttrIsNumeric(*n, *a))
                    tagAttributes.emplace_back(n, a->name);

        for (int s = 0; s < amc_.samples.count(); ++s) {
            const ZaAMCSample& sample = amc_.samples[s];
            std::vector<PendingAttribute> pending;
            for (size_t j = 0; j < targets_.size(); ++j) {
                const std::vector<ChannelTarget>& targets = targets_[j];
                if (targets.empty())
                    continue;
                // A sample that holds no group for the node gives it no values.
                const int g = static_cast<int>(j);
                const ZaAMCDOFGroup* group = g < sample.dofGroups.count() ? &sample.dofGroups[g] : nullptr;
                // Binds to the group's own list or to the empty one without a copy. That is needed
                // because pending keeps addresses of its elements until the frame is made.
                const ZaAMCValueList& given = group ? group->values : none;
                // Values read past those kept count as given, to be ignored.
                const size_t count = group ? static_cast<size_t>(group->valueCount()) : 0;
                const ZtStr name = ZaAMCNameToStr(amc_.nodeNames.names[j]);
                // Counts the positions that have a target, tags included. A node with two targets
                // and three values lands in extra, one with two targets and one value in missing.
                size_t expected = 0;
                for (const ChannelTarget& t : targets)
                    expected += t.sysVarId != kNoTarget;
                if (count < expected)
                    missing.insert(name);
                else if (count > expected)
                    extra.insert(name);
                // Bounded by both lists: surplus values are ignored, and targets without a value
                // leave their variables as they are.
                for (size_t k = 0; k < given.size() && k < targets.size(); ++k) {
                    const ChannelTarget& t = targets[k];
                    if (t.sysVarId == kNoTarget)
                        continue;
                    // Tag attributes have to wait, since the frame is inserted only after all
                    // variables are read.
                    if (t.sysVarId < 1)
                        pending.push_back(PendingAttribute{&given[k], t.attribute, t.node});
                    else if (!storeValue(t, given[k], values))
                        return;
                }
            }
            ZaFrame* frame = motion_.insertFrame(ZaFrame(sample.number, values));
            frame->setTimecodesFromAMCSample(hasFraction, amc_.timecodeSpecs, sample);
            // Walks the skeleton's order outside and the pending values inside, matching by node
            // and by name without regard to case. A pending value whose attribute is not in
            // tagAttributes is not written.
            for (const auto& ta : tagAttributes)
                for (const PendingAttribute& p : pending)
                    if (p.node == ta.first && !p.attribute.isNull() && !ta.second.isNull() &&
                        p.attribute.compareNoCase(ta.second.chars()) == 0)
                        ZaSetTagInOwnedList(frame->tags, ZaAMCAttributeTagName(p.attribute),
                                            ZaAMCAttributeTagText(*p.value));
            frame->copyTagsFromAMCSample(sample);
        }

        // Comes after the loop because it needs the flags and frames of all samples. An error in
        // storeValue returns before this, leaving the earlier frames in place.
        ZaSpreadMissingAMCSubframes(motion_, amc_, hasFraction);
        if (!missing.empty())
            warn(joined("Generated missing AMC values for:", missing));
        if (!extra.empty())
            warn(joined("Ignoring extra AMC values specified for:", extra));
    }

    static std::string joined(const char* heading, const std::set<ZtStr>& names)
    {
        std::string out = heading;
        for (const ZtStr& n : names)
            out += " " + text(n);
        return out;
    }

    ZaMotion& motion_;
    const ZaASFDocument& asf_;
    // Null when the document has no reference skeleton; the skeleton's own nodes then give the
    // layout.
    const ZaASFDocument* reference_;
    ZaAMCDocument& amc_;
    const ZaMapping& mapping_;
    ZaAMCResolvedUnits units_;
    std::vector<std::vector<ChannelTarget>> targets_;   // per node-table entry
    std::string unmatched_;
    ZtStr rootForAMC1_;
    // A separate flag, because the name of the chosen root may itself be null.
    bool rootForAMC1Set_ = false;
    ZtStr referenceRoot_;
    bool referenceRootSet_ = false;
};

}  // namespace

void ZaApplyAMCByDOFOrder(ZaMotion& motion, const ZaASFDocument& asf, const ZaASFDocument* reference,
                          ZaAMCDocument& amc, const ZaMapping& mapping)
{
    // Needed before run, which reads the first sample without testing for one.
    if (amc.samples.count() == 0)
        return;
    DOFOrderMatching(motion, asf, reference, amc, mapping).run();
}
