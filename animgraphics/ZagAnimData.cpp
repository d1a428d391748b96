// What an animation derives from its model, mapping and motion: the body records and
// their index, the body-map wrappers, the slider-group maps, the palette and the frame
// index.
#include <algorithm>
#include <memory>

#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"

namespace {

// Red, green and blue bytes of the eight palette materials.
const int PaletteColors[8][3] = {
    {0, 66, 159}, {86, 108, 127}, {172, 190, 74}, {206, 121, 73},
    {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98},
};

// One past the greatest slot that holds a body; 0 for none.
int usedSlotCount(const ZagModel& model)
{
    // Searched from the end, so gaps inside count and empty slots at the end do not: bodies in
    // slots 0, 1 and 3 of 6 give 4.
    for (int i = model.bodies.count(); i > 0; --i)
        if (model.bodies[i - 1])
            return i;
    return 0;
}

}  // namespace

void ZagAnim::setModel(ZagModel* model)
{
    model_ = model;
    rebuildOwnBodyData();
    // The palette is made once and kept for later models. Preparing it is left to the first
    // drawAt, which palettePending triggers.
    if (model_ && paletteMaterials.count() == 0) {
        createPaletteMaterials();
        palettePending = true;
    }
    // Sliders need both model and mapping, so this runs here and in setMapping; whichever is set
    // second builds the maps.
    setUpSliders();
}

void ZagAnim::setMapping(ZaFixedVarMapping* mapping)
{
    mapping_ = mapping;
    bodyMapWrappers.resize(0);
    if (mapping_) {
        // Ids outside the model's range would size or index the array from the file.
        auto usable = [](const ZaUnlockedBodyMap* m) {
            return m && m->bodyId >= 0 && m->bodyId <= ZaMaxBodyId;
        };
        // Starting at 0 gives the array at least one slot, even if no entry is usable.
        int greatest = 0;
        for (ZaUnlockedBodyMap* m : mapping_->bodyMaps)
            if (usable(m) && m->bodyId > greatest)
                greatest = m->bodyId;
        bodyMapWrappers.resize(greatest + 1);
        for (ZaUnlockedBodyMap* m : mapping_->bodyMaps) {
            if (!usable(m))
                continue;
            // The wrapper points into the mapping, which therefore has to outlive it. If two
            // entries share an id, the later one wins.
            ZaWritableBodyMapWrapper w;
            w.bodyMap = m;
            w.fixedSet = &mapping_->fixedSet;
            bodyMapWrappers[m->bodyId] = BodyMapWrapper(w);
        }
    }
    setUpSliders();
}

// Starts from fresh records, so styles and selections of the earlier model are lost;
// refreshBodyData is the one that keeps them. Slots holding a body, nothing, and a body give 2
// records and the index 0, -1, 1.
void ZagAnim::rebuildOwnBodyData()
{
    bodyData_.resize(0);
    bodyIndex.resize(0);
    if (!model_ || model_->bodies.count() == 0)
        return;
    const int slots = usedSlotCount(*model_);
    int records = 0;
    for (int i = 0; i < slots; ++i)
        if (model_->bodies[i])
            ++records;
    bodyData_.resize(records);
    bodyIndex.resize(slots, -1);
    int j = 0;
    for (int i = 0; i < slots; ++i) {
        if (!model_->bodies[i])
            continue;
        bodyData_[j].bodyId = model_->bodies[i]->id();
        bodyIndex[i] = j;
        ++j;
    }
}

// Builds new arrays beside the old ones, because old records are still being searched by body id.
// A body that stays in the model keeps its style, selection and drawables when others come or go.
void ZagAnim::refreshBodyData()
{
    ZtDArray<ZagAnimBodyData_t> records;
    ZtDArray<int> index;
    if (model_) {
        const int slots = usedSlotCount(*model_);
        index.resize(slots, -1);
        for (int i = 0; i < slots; ++i) {
            const ZagBody* body = model_->bodies[i];
            if (!body)
                continue;
            const ZagAnimBodyData_t* old = nullptr;
            for (int k = 0; k < bodyData_.count() && !old; ++k)
                if (bodyData_[k].bodyId == body->id())
                    old = &bodyData_[k];
            ZagAnimBodyData_t& record = records.append(old ? *old : ZagAnimBodyData_t());
            // A record that shows no flat colour goes back to the default colour value.
            if (old && old->style.noFlatColor)
                record.style.flatColor = ZagAnimBodyData_t().style.flatColor;
            if (!old)
                record.bodyId = i;
            index[i] = records.count() - 1;
        }
    }
    bodyData_ = records;
    bodyIndex = index;
}

// This and the next two methods need a model to be set. The refresh afterwards drops the record of
// the removed body.
void ZagAnim::removeModelBody(int bodyId)
{
    model_->removeBody(bodyId);
    refreshBodyData();
}

ZagBody* ZagAnim::addModelChildBody(ZagBody* parentBody, int bodyId)
{
    ZagBody* body = model_->addChildBody(parentBody, bodyId);
    refreshBodyData();
    return body;
}

void ZagAnim::changeModelBodyId(int oldId, int newId)
{
    model_->changeBodyId(oldId, newId);
    for (int i = 0; i < bodyData_.count(); ++i) {
        ZagAnimBodyData_t& record = bodyData_[i];
        for (ZagDrawable* d : record.afterBodyDrawables)
            if (d && d->ownerBodyId == oldId)
                d->ownerBodyId = newId;
        for (ZagDrawable* d : record.bonePassDrawables)
            if (d && d->ownerBodyId == oldId)
                d->ownerBodyId = newId;
        // The record has to take the new id before refreshBodyData. The model already uses it, so
        // a record still under the old id would not be found, and the body would start with a
        // blank one.
        if (record.bodyId == oldId)
            record.bodyId = newId;
    }
    refreshBodyData();
}

void ZagAnim::createPaletteMaterials()
{
    paletteMaterials.resize(8, nullptr);
    for (int k = 0; k < 8; ++k) {
        auto material = std::make_unique<ZagMaterial>();
        // Bytes become fractions of 1: 0, 66, 159 gives about 0, 0.26, 0.62.
        material->addDiffuse()->set(PaletteColors[k][0] / 255.0f, PaletteColors[k][1] / 255.0f,
                                    PaletteColors[k][2] / 255.0f);
        paletteMaterials[k] = material.release();
    }
}

void ZagAnim::setUpSliders()
{
    if (!mapping_ || !model_) {
        sliderGroupMaps.resize(0);
        return;
    }
    const int n = static_cast<int>(mapping_->sliderGroups.size());
    sliderGroupMaps.resize(n);
    for (int i = 0; i < n; ++i) {
        sliderGroupMaps[i].setUp(mapping_->sliderGroups[i], model_->sliderGroups);
        // The newest message decides, also one that was newest before the set-up began.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to set up sliders.");
            // One failed group drops the maps of the others too, so applySliders then changes
            // nothing.
            sliderGroupMaps.resize(0);
            return;
        }
    }
}

bool ZagAnim::hasValidMotion() const
{
    // Having no motion counts as valid.
    return motion_ ? motion_->isValid() : true;
}

ZagAnim::BodyMapWrapper ZagAnim::bodyMapWrapper(int bodyId) const
{
    if (bodyId < 0 || bodyId >= bodyMapWrappers.count())
        return BodyMapWrapper();
    return bodyMapWrappers[bodyId];
}

bool ZagAnim::materialsValid(bool recursive) const
{
    if (model_ && !model_->materialsValid())
        return false;
    if (recursive)
        for (const ZagAnim* child : children)
            if (!child->materialsValid(true))
                return false;
    return true;
}

// Frame index and lookup by number

void ZagAnim::indexMotionFrames()
{
    frameIndex.clear();
    frameIndexCount = 0;
    if (!motion_ || motion_->frameCount() == 0)
        return;
    const ZtDArray<ZaFrame*>& frames = motion_->frames;
    // The id of the last frame in the list sets the range; frames with ids outside 1 to that id
    // get no step.
    const int last = frames[frames.count() - 1]->id;
    if (last < 1)
        return;
    frameIndexCount = last;
    // One step per id in 1..last, holding the last position of that id; the steps sorted by
    // id, so that a number takes the step of the greatest id not above it.
    std::vector<FrameIndexStep> steps;
    steps.reserve(static_cast<size_t>(frames.count()));
    for (int p = 0; p < frames.count(); ++p) {
        const int id = frames[p]->id;
        if (id >= 1 && id <= last)
            steps.push_back(FrameIndexStep{id, p});
    }
    // A stable sort keeps equal ids in list order, so the loop below ends on the last position.
    // Ids 1, 3, 3, 5 give the steps 1 to 0, 3 to 2 and 5 to 3.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const FrameIndexStep& a, const FrameIndexStep& b) { return a.number < b.number; });
    for (const FrameIndexStep& step : steps) {
        if (!frameIndex.empty() && frameIndex.back().number == step.number)
            frameIndex.back().position = step.position;
        else
            frameIndex.push_back(step);
    }
}

int ZagAnim::indexedFramePosition(int n) const
{
    // Finds the first step above n and takes the one before it. With those steps, 4 gives position
    // 2, and 0 gives -1 because no step lies before it.
    auto after = std::upper_bound(frameIndex.begin(), frameIndex.end(), n,
                                  [](int number, const FrameIndexStep& step) { return number < step.number; });
    return after == frameIndex.begin() ? -1 : (after - 1)->position;
}

ZaFrame* ZagAnim::frame(bool exactOnly) const
{
    return frameAt(exactOnly, *currentFrameNumber);
}

// An exact hit is always preferred. With frameFallback 0 nothing replaces a missing frame; with 2
// the previous frame is taken; with other values a number before the first frame gives the first.
// If frames start at 10, number 4 then shows frame 10.
ZaFrame* ZagAnim::frameAt(bool exactOnly, int number) const
{
    ZaFrame* f = motionFrame(number);
    if (f || exactOnly)
        return f;
    if (frameFallback == 0 || !motion_)
        return nullptr;
    if (frameFallback != 2) {
        const int s = firstFrame();
        if (number < s)
            return motionFrame(s);
    }
    return motionFrame(previousMotionFrame(number));
}

void ZagAnim::setFrameOffset(int offset)
{
    frameOffset = offset;
    // A child's frame number depends on its parent's and the offset, so it is worked out again at
    // once.
    if (parent)
        followParentFrame();
}
