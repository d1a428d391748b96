/*
 * Turns a motion and its skeleton into the header and samples of a motion-capture document. The
 * header step copies the template, resolves the units and brings the timecode specs in line with
 * the streams the motion uses. The sample step then pairs each skeleton node with the transforms
 * and attributes that drive it and reads every frame through those pairs. The header has to come
 * first, because each sample gets one timecode per spec found there. Errors go to the status
 * chain, and a failed sample step leaves the document's samples and node names as they were.
 */
#include "ZaAMCExport.h"

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaAMCMotion.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"
#include "ZtTimecodeStream.h"

// The job stores only addresses, so everything passed in must outlive it.
ZaAMCExportJob::ZaAMCExportJob(ZaAMCDocument& amc, const ZaASFDocument& skeleton, const ZaAMCHeader& headerTemplate,
                               const ZtArray<ZtTimecodeStream>& streams, const ZaMapping& mapping,
                               const ZaMotion& motion, ZtStatusChain& status)
    : done(false), amc(&amc), skeleton(&skeleton), headerTemplate(&headerTemplate), streams(&streams),
      mapping(&mapping), motion(&motion), status(&status)
{
}

void ZaAMCExportJob::writeHeader()
{
    ZaAMCHeader& header = *amc;
    // The template may be the document's own header, in which case there is nothing to copy.
    if (&header != headerTemplate)
        header = *headerTemplate;
    std::unique_ptr<ZaAMCResolvedUnits> units(new ZaAMCResolvedUnits);
    // Units and timecode specs must follow the copy, since both work on the header the copy has
    // just replaced.
    ZaAMCResolveUnits(*units, *skeleton, header);
    header.resolvedUnits = std::move(units);
    ZaSyncAMCTimecodeSpecs(header, *streams, *motion);
    done = true;
}

void ZaAMCExportJob::writeSamples()
{
    ZaFillAMCSamples(*amc, *skeleton, *streams, *mapping, *motion, *status);
}

// Makes the header's specs match the streams in use: a spec already present is updated in its
// place, a new one is added at the end, and one without a stream in use is removed.
void ZaSyncAMCTimecodeSpecs(ZaAMCHeader& header, const ZtArray<ZtTimecodeStream>& streams, const ZaMotion& motion)
{
    std::set<ZtStr> used;
    used.insert(ZtStr("master"));
    motion.addTimecodeNames(used);
    const bool masterUsed = motion.hasTimecode(ZtStr("master"));

    std::vector<const ZtTimecodeStream*> working;
    for (int i = 0; i < streams.count(); ++i) {
        const ZtTimecodeStream& s = streams[i];
        // "master" is always in the used set, so this second test decides about it: its stream
        // stays only if the motion really has a master timecode.
        if (!used.count(s.name) || (s.name == "master" && !masterUsed))
            continue;
        working.push_back(&s);
    }
    for (const ZtTimecodeStream* s : working) {
        int index = -1;
        // Looked up afresh for each stream, because adding a spec can move the others and leave an
        // older pointer dangling.
        ZaAMCTimecodeSpec* spec = header.findTimecodeSpec(s->name, &index);
        if (!spec) {
            header.timecodeSpecs.emplace_back();
            spec = &header.timecodeSpecs.back();
            spec->name = s->name;
        }
        // Cleared first, so the stream's bodies replace the old ones instead of adding to them.
        spec->bodies.clear();
        for (int b = 0; b < s->bodies.count(); ++b)
            spec->bodies.push_back(s->bodies[b]);
        // A rate of 0 means unknown. For dropFrame, -1 means unknown, 1 means drop frame, and any
        // other value counts as non-drop.
        spec->rateUnknown = s->rate == 0.0f;
        spec->rate = s->rate;
        spec->dropFrameUnknown = s->dropFrame == -1;
        spec->dropFrame = s->dropFrame == 1;
    }
    // The names are collected first, since removing a spec inside the loop over the specs would
    // upset that loop.
    std::vector<ZtStr> doomed;
    for (const ZaAMCTimecodeSpec& spec : header.timecodeSpecs) {
        bool kept = false;
        for (const ZtTimecodeStream* s : working)
            kept = kept || s->name == spec.name;
        if (!kept)
            doomed.push_back(spec.name);
    }
    for (const ZtStr& name : doomed)
        header.removeTimecodeSpec(name);
}

namespace {

std::string text(const ZtStr& s)
{
    return s.isNull() ? std::string() : std::string(s.chars());
}

// One skeleton node with channels and what drives them.
struct ExportNode
{
    const ZaASFNode* node = nullptr;
    std::vector<std::pair<const ZaUnlockedTransform*, bool>> dofs;   // transform, is a rotation
    std::vector<const ZaBodyMapAttribute*> attributes;               // null: kept in a tag
    // Variable ids for X, Y and Z; 0 means the node has no such scale channel.
    int scaleIds[3] = {0, 0, 0};
};

// Relies on the codes for SX, SY and SZ lying next to each other in that order, as does the index
// into scaleIds.
bool isScale(int code)
{
    return code >= ZaASFDof_SX && code <= ZaASFDof_SZ;
}

// The driven transform of a translation or rotation code; null when there is none.
const ZaUnlockedTransform* drivenTransform(const ZaUnlockedBodyMap& bodyMap, int code)
{
    bool driven = false;
    switch (code) {
    case ZaASFDof_TX: driven = bodyMap.hasUnlockedTX(); break;
    case ZaASFDof_TY: driven = bodyMap.hasUnlockedTY(); break;
    case ZaASFDof_TZ: driven = bodyMap.hasUnlockedTZ(); break;
    case ZaASFDof_RX: driven = bodyMap.hasUnlockedRX(); break;
    case ZaASFDof_RY: driven = bodyMap.hasUnlockedRY(); break;
    case ZaASFDof_RZ: driven = bodyMap.hasUnlockedRZ(); break;
    // Scale codes and unknown codes give null, which prepareNode reports as a missing transform;
    // it therefore takes out the scales before calling.
    default: return nullptr;
    }
    return driven ? bodyMap.transformForDOF(code) : nullptr;
}

// False after reporting why the node cannot be exported.
bool prepareNode(ExportNode& out, const ZaASFNode& node, const ZaMapping& mapping, ZtStatusChain& status)
{
    out.node = &node;
    const std::string name = text(node.nameOrNull());
    // These counts decide whether the node needs a body map. A node whose channels are all
    // non-numeric attributes can do without, as their values come from frame tags.
    int nonScale = 0, numeric = 0;
    for (const ZaASFDofEntry* e : node.dofs.entries)
        nonScale += !isScale(e->type);
    for (const ZaASFAttr* a : node.attrs)
        numeric += ZaASFAttrIsNumeric(node, *a);

    const ZaUnlockedBodyMap* bodyMap = mapping.bodyMap(node.id);
    if (!bodyMap && (nonScale > 0 || numeric > 0)) {
        status.error("No mapping for body id %d.", node.id);
        status.error(ZtStr(("The number of channels in the AMC does not match the number of channels in the ASF for " +
                            std::string(node.isRoot() ? "root" : "bone") + " '" + name + "'.")
                               .c_str()));
        return false;
    }
    for (const ZaASFDofEntry* e : node.dofs.entries) {
        const int code = e->type;
        if (isScale(code)) {
            out.scaleIds[code - ZaASFDof_SX] =
                code == ZaASFDof_SX ? bodyMap->scaleX : code == ZaASFDof_SY ? bodyMap->scaleY : bodyMap->scaleZ;
            continue;
        }
        if (code < 1 || code > 10)
            std::fprintf(stderr, "Invalid dof %d for bone '%s'.\n", code, name.c_str());
        const ZaUnlockedTransform* t = drivenTransform(*bodyMap, code);
        if (!t) {
            const char* typeName = ZaAMCChannelTypeName(code);
            const std::string shown = typeName ? typeName : std::to_string(code);
            status.error(ZtStr(("No \"" + shown + "\" transform exists.").c_str()));
            status.error(ZtStr(
                ("The degrees of freedom in the mapping do not match the degrees of freedom in the ASF for '" + name + "'.")
                    .c_str()));
            return false;
        }
        out.dofs.emplace_back(t, ZaASFIsRotationDof(code));
    }
    for (const ZaASFAttr* a : node.attrs) {
        const ZaBodyMapAttribute* slot = nullptr;
        if (ZaASFAttrIsNumeric(node, *a)) {
            slot = bodyMap ? bodyMap->findAttribute(a->name) : nullptr;
            // A numeric attribute needs an entry in the body map, while a non-numeric one goes on
            // with a null slot.
            if (!slot) {
                status.error(ZtStr(("No \"" + text(a->name) + "\" float attribute exists.").c_str()));
                status.error(ZtStr(
                    ("The float attributes in the mapping does not match the float attributes in the ASF for '" + name + "'.")
                        .c_str()));
                return false;
            }
        }
        // One entry per attribute, null ones too, because buildGroup walks this list in step with
        // the node's attributes.
        out.attributes.push_back(slot);
    }
    return true;
}

ZaAMCChannelValue numberValue(double number)
{
    ZaAMCChannelValue v;
    v.type = ZaAMCChannelValue::Double;
    v.unknown = false;
    v.number = number;
    return v;
}

// An attribute kept in the frame tag "$$a_<name>", read by its declared type.
ZaAMCChannelValue tagValue(const ZaFrame& frame, const ZaASFNode& node, const ZaASFAttr& attribute)
{
    const ZtStr tag = frame.tags ? frame.tags->findTag(ZaAMCAttributeTagName(attribute.name)) : ZtStr();
    ZaAMCChannelValue v = numberValue(0.0);
    // Without the tag, or without any tag list, the result is an unknown number.
    if (tag.isNull()) {
        v.unknown = true;
        return v;
    }
    const ZtStr type = ZaASFAttrType(node, attribute);
    if (type.compareNoCase("string") == 0) {
        v.type = ZaAMCChannelValue::Quoted;
        v.setText(tag);
    } else if (type.compareNoCase("double") == 0) {
        double d = 0.0;
        // Text that does not parse as a number is written as unknown with the number 0; it does
        // not stop the export.
        v.unknown = !tag.toDouble(&d);
        v.number = v.unknown ? 0.0 : d;
    } else if (type.compareNoCase("float") == 0) {
        float f = 0.0f;
        v.unknown = !tag.toFloat(&f);
        v.number = v.unknown ? 0.0 : f;
    } else {
        // Any declared type other than string, double or float is passed on as a bare word.
        v.type = ZaAMCChannelValue::Word;
        v.setText(tag);
    }
    return v;
}

class SampleBuilder
{
public:
    // Reads through amc.resolvedUnits, so the units must be resolved before a builder is made. The
    // document and the node list are held by reference and must outlive it.
    SampleBuilder(const ZaAMCDocument& amc, const std::vector<ExportNode>& nodes, ZtStatusChain& status)
        : amc_(amc), nodes_(nodes), status_(status), units_(*amc.resolvedUnits)
    {
    }

    // False after the error that ends the export.
    bool build(const ZaFrame& frame, ZaAMCSample& sample)
    {
        sample.number = frame.id;
        // Group i belongs to nodes_[i], the same order in which ZaFillAMCSamples collects the node
        // names.
        sample.setDOFGroupCount(static_cast<int>(nodes_.size()));
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (!buildGroup(frame, nodes_[i], sample.dofGroups[static_cast<int>(i)].values))
                return false;
        addTimecodes(frame, sample);
        if (frame.tags)
            for (ZaTagList::ReadRange r(*frame.tags); r.begin != r.end; r.begin.next()) {
                const ZaTagPair& pair = ZaTagList::pair(r.begin);
                // Names starting with "$$" are left out: attribute tags have this prefix, and
                // their values already went out as channels through tagValue.
                if (pair.name.isNull() || pair.name.comparePrefix("$$") != 0)
                    ZaSetTagInOwnedList(sample.tags, pair.name, pair.value);
            }
        return true;
    }

private:
    // Ids count from 1, so an id equal to the frame's count is still valid: with 12 variables, 12
    // passes and 13 is the error. Has to run before the frame is read with those ids.
    bool checkIds(const ZtDArray<int>& ids, const ZaFrame& frame, const ZaASFNode& node)
    {
        for (int i = 0; i < ids.count(); ++i)
            if (ids[i] > frame.count()) {
                status_.error(ZtStr(("The dofs for skeleton node \"" + text(node.nameOrNull()) +
                                     "\" specifies a system variable id (" + std::to_string(ids[i]) +
                                     ") that is not in the motion.  The last system variable id of the motion is " +
                                     std::to_string(frame.count()) + ".")
                                        .c_str()));
                return false;
            }
        return true;
    }

    bool buildGroup(const ZaFrame& frame, const ExportNode& n, ZaAMCValueList& values)
    {
        for (const auto& d : n.dofs) {
            if (!checkIds(d.first->sysVarIds(), frame, *n.node))
                return false;
            const float x = d.first->value(frame);
            ZaAMCChannelValue v = numberValue(d.second ? ZaAMCRadiansToAngle(units_.angle, x)
                                                       : units_.length.inchesToLength(x));
            // Transform channels carry a name only from version 2.1 on; before that their position
            // alone identifies them.
            if (amc_.version >= 2.1f)
                v.channel = std::string(ZtDOFChannelName(d.first->channelIndex(), true));
            values.push_back(v);
        }
        // Scales come after all translations and rotations, wherever the skeleton lists them: tx,
        // sx, ry is written as tx, ry, sx.
        for (int id : n.scaleIds) {
            if (id <= 0)
                continue;
            ZtDArray<int> ids;
            ids.append(id);
            if (!checkIds(ids, frame, *n.node))
                return false;
            float factor = 1.0f;
            frame.scaleValue(id, factor);
            values.push_back(numberValue(factor));
        }
        size_t k = 0;
        for (const ZaASFAttr* a : n.node->attrs) {
            const ZaBodyMapAttribute* slot = n.attributes[k++];
            ZaAMCChannelValue v;
            // A null slot or an id below 1 means the frame has no variable for the attribute, so
            // its tag is read instead.
            if (slot && slot->sysVarId >= 1) {
                ZtDArray<int> ids;
                ids.append(slot->sysVarId);
                if (!checkIds(ids, frame, *n.node))
                    return false;
                v = numberValue(frame[slot->sysVarId - 1].value);
            } else {
                v = tagValue(frame, *n.node, *a);
            }
            // Set after both branches, because each of them replaces the whole value.
            v.channel = a->name;
            values.push_back(v);
        }
        return true;
    }

    void addTimecodes(const ZaFrame& frame, ZaAMCSample& sample)
    {
        // Appends one entry per spec even when the frame has no such timecode, so that entry i
        // always belongs to spec i.
        for (const ZaAMCTimecodeSpec& spec : amc_.timecodeSpecs) {
            ZaAMCSampleTimecode tc;
            // Drop frame counts only when both the rate and the flag are known.
            const bool drop = !spec.rateUnknown && !spec.dropFrameUnknown && spec.dropFrame;
            tc.semicolon = drop;
            if (spec.name == "master") {
                if (frame.hasTimecode(spec.name)) {
                    tc.unset = false;
                    tc.timecode = frame.masterTimecode;
                    // Only a fraction strictly between 0 and 1 is taken over; otherwise the entry
                    // keeps its default.
                    if (frame.masterFraction > 0.0f && frame.masterFraction < 1.0f)
                        tc.fraction = frame.masterFraction;
                }
            } else {
                const ZtStr tag = frame.tags ? frame.tags->findTag(ZaTimecodeTagName(spec.name)) : ZtStr();
                if (!tag.isNull()) {
                    // Read into an object of its own, so a text that fails to parse leaves the
                    // entry in tc as it was.
                    ZaAMCSampleTimecode read;
                    std::istringstream in(tag.chars());
                    // The classic locale keeps the parsing independent of the program's global
                    // locale.
                    in.imbue(std::locale::classic());
                    bool adjusted = false;
                    if (read.read(in, spec, adjusted, status_)) {
                        tc = read;
                        // Set again, because the assignment has just overwritten it with what was
                        // read.
                        tc.semicolon = drop;
                    }
                }
            }
            sample.timecodes.append(tc);
        }
    }

    const ZaAMCDocument& amc_;
    const std::vector<ExportNode>& nodes_;
    ZtStatusChain& status_;
    const ZaAMCResolvedUnits units_;
};

}  // namespace

void ZaFillAMCSamples(ZaAMCDocument& amc, const ZaASFDocument& skeleton, const ZtArray<ZtTimecodeStream>& streams,
                      const ZaMapping& mapping, const ZaMotion& motion, ZtStatusChain& status)
{
    std::vector<ExportNode> nodes;
    std::vector<ZaOptionalText> names;
    ZtList<ZaASFNode*> all;
    skeleton.collectNodes(all);
    for (const ZaASFNode* node : all) {
        // Scale DOFs are not counted, so a node with nothing but scales gets neither a name nor a
        // group.
        int channels = node->attrs.count();
        for (const ZaASFDofEntry* e : node->dofs.entries)
            channels += !isScale(e->type);
        if (channels == 0)
            continue;
        ExportNode n;
        if (!prepareNode(n, *node, mapping, status))
            return;
        nodes.push_back(n);
        ZaOptionalText name;
        name = node->nameOrNull();
        names.push_back(name);
    }
    // An error newest in status, an earlier one too, stops before any sample.
    if (status.lastIsError())
        return;

    // Needed when the call comes without a preceding writeHeader; the builder below reads these
    // units.
    if (!amc.resolvedUnits) {
        std::unique_ptr<ZaAMCResolvedUnits> units(new ZaAMCResolvedUnits);
        ZaAMCResolveUnits(*units, skeleton, amc);
        amc.resolvedUnits = std::move(units);
    }
    // Samples are built apart from the document and handed over only when every frame has
    // succeeded.
    ZtDArray<ZaAMCSample> samples;
    samples.setSize(motion.frameCount());
    SampleBuilder builder(amc, nodes, status);
    for (int k = 0; k < motion.frameCount(); ++k)
        if (!builder.build(*motion.frames[k], samples[k]))
            return;

    // Older versions expect the name "root", so the first root is renamed in the document's name
    // list only. On loading, the match by DOF order turns that name back into the skeleton's first
    // root.
    if (skeleton.supportsLevel(2) && amc.version < 2.1f && skeleton.roots.count() > 0) {
        const ZtStr first = skeleton.roots[0]->nameOrNull();
        for (ZaOptionalText& name : names)
            if (name.str() == first) {
                name = std::string("root");
                break;
            }
    }
    amc.setSamples(samples);
    amc.setNodeNames(names);
    amc.validateASFScale(skeleton);

    ZtDArray<ZtStr> withSubframes;
    for (int i = 0; i < streams.count(); ++i)
        if (streams[i].auxFlag2)
            withSubframes.append(streams[i].name);
    amc.clearTimecodesNotIn(withSubframes);
    float rate = 0.0f;
    // Without a frame rate in the motion, the document keeps the rate it already has.
    if (motion.getFrameRate(rate))
        amc.samplesPerSecond = rate;
}
