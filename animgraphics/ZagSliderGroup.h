// The blend sliders of a drawable model in named groups, and the binding of a mapping's
// slider group to the model group of the same name, slider by slider.
//
// Names compare byte-wise and case-sensitively; the model groups and their sliders are
// found by name only.
#ifndef ZAGSLIDERGROUP_H
#define ZAGSLIDERGROUP_H

#include "ZtArray.h"
#include "ZtStr.h"

class ZaMDSliderGroup;
struct ZaMappingSliderGroup;

// A slider's name and value.
struct ZagSliderSetting
{
    ZtStr name;
    float value = 0.0f;
};

class ZagSliderGroup
{
public:
    ZagSliderGroup() : id(-1) {}

    // Id -1, the name and slider names of the data; values kept for the sliders that stay,
    // 0 for new ones.
    void set(const ZaMDSliderGroup& data);
    // Slider names and values from the settings; id and name unchanged.
    void setSliders(const ZtArray<ZagSliderSetting>& sliders);
    // The values, in order, into the first sliders. More values than sliders aborts.
    void setValues(const ZtArray<float>& values);
    // The data's name and sliders become the group's (values are not part of the data).
    void toModelData(ZaMDSliderGroup& data) const;
    // The index into sliderNames of the slider of that name, or -1.
    int indexOf(const ZtStr& sliderName) const;

    int id;                          // from 1 in a drawable model
    ZtStr name;
    ZtDArray<ZtStr> sliderNames;     // in the order of the model data
    ZtDArray<float> sliderValues;    // parallel to sliderNames
    ZtDArray<int> sortedIndex;       // indices of sliderNames in ascending name order

private:
    void rebuildSortedIndex();
};

// A mapping slider bound to a model slider.
struct ZagSliderMap
{
    ZagSliderMap() : modelSlider(-1), sysVarId(-1) {}
    ZagSliderMap(int slider, int variable) : modelSlider(slider), sysVarId(variable) {}

    int modelSlider;   // index into the model group's sliders
    int sysVarId;      // the system variable that drives it
};

class ZagSliderGroupMap
{
public:
    ZagSliderGroupMap() : modelGroup(nullptr) {}

    // Binds the map to the model group named like the mapping group ("The mapping
    // specifies a slider group that doesn't exist in the model." when there is none) and
    // each mapping slider, in order, to the model slider of its name (a warning for each
    // one the model group lacks). Failures are left in the global status chain.
    void setUp(const ZaMappingSliderGroup& group, const ZtDArray<ZagSliderGroup*>& modelGroups);

    ZtDArray<ZagSliderMap> maps;     // in the mapping's slider order
    ZagSliderGroup* modelGroup;      // not owned; null until bound
};

#endif
