/*
 * Keeps a model's sliders as parallel name and value arrays with a sorted index beside them, and
 * resolves a mapping's sliders to positions in those arrays. Lookup is a binary search through the
 * index, so code that changes sliderNames must rebuild it before the next search.
 */
#include "ZagSliderGroup.h"

#include "ZaMapping.h"
#include "ZaModelData.h"
#include "ZtFatal.h"
#include "ZtStatus.h"

void ZagSliderGroup::set(const ZaMDSliderGroup& data)
{
    id = -1;
    name = data.name;
    sliderNames = data.sliders;
    sliderValues.resize(sliderNames.count());
    rebuildSortedIndex();
}

void ZagSliderGroup::setSliders(const ZtArray<ZagSliderSetting>& sliders)
{
    const int n = sliders.count();
    sliderNames.setSize(n);
    sliderValues.setSize(n);
    for (int i = 0; i < n; ++i) {
        sliderNames[i] = sliders[i].name;
        sliderValues[i] = sliders[i].value;
    }
    rebuildSortedIndex();
}

void ZagSliderGroup::setValues(const ZtArray<float>& values)
{
    // Checked before anything is written. Fewer values than sliders are accepted, and the
    // remaining sliders keep theirs.
    if (values.count() > sliderValues.count())
        ZtFatal("ZagSliderGroup::setValues(): %d values for the %d sliders of group \"%s\".", values.count(),
                sliderValues.count(), name.chars());
    for (int i = 0; i < values.count(); ++i)
        sliderValues[i] = values[i];
}

void ZagSliderGroup::toModelData(ZaMDSliderGroup& data) const
{
    data.name = name;
    data.setSliders(sliderNames);
}

int ZagSliderGroup::indexOf(const ZtStr& sliderName) const
{
    int lo = 0;
    int hi = sliderValues.count() - 1;
    if (hi >= sortedIndex.count())   // the arrays were resized apart
        hi = sortedIndex.count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int i = sortedIndex[mid];
        if (sliderNames[i] == sliderName)
            return i;
        if (sliderName < sliderNames[i])
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void ZagSliderGroup::rebuildSortedIndex()
{
    const int n = sliderNames.count();
    // A copy is sorted and the index permuted along with it, so sliderNames keeps its own order.
    // Names "smile", "blink" give the index 1, 0.
    ZtArray<ZtStr> work(sliderNames);
    ZtArray<int> index;
    index.setSize(n);
    for (int i = 0; i < n; ++i)
        index[i] = i;
    work.sortWithIndex(index, 0, 0, n - 1);
    sortedIndex = index;
}

void ZagSliderGroupMap::setUp(const ZaMappingSliderGroup& group, const ZtDArray<ZagSliderGroup*>& modelGroups)
{
    // Cleared first, so a failed lookup leaves an empty, unbound map.
    maps.setSize(0);
    modelGroup = nullptr;
    for (int i = 0; i < modelGroups.count() && !modelGroup; ++i)
        if (modelGroups[i] && modelGroups[i]->name == group.name)
            modelGroup = modelGroups[i];
    if (!modelGroup) {
        ZtError("The mapping specifies a slider group that doesn't exist in the model.");
        return;
    }
    for (const ZaMappingSlider& slider : group.sliders) {
        const int i = modelGroup->indexOf(slider.name);
        if (i == -1) {
            ZtWarning("The mapping specifies slider " + slider.name + ", which doesn't exist in the model.");
            // A skipped slider leaves no gap, so positions in maps can differ from those in the
            // mapping.
            continue;
        }
        maps.append(ZagSliderMap(i, slider.sysVarId));
    }
}
