#include "alignment_copy.h"

#include <new>

namespace velmo {

AlignmentCopy::AlignmentCopy()
{
    road_init(&road_);
}

AlignmentCopy::~AlignmentCopy()
{
    road_final(&road_);
}

// Chained again from the same elements by the same arithmetic, the copy's
// line is the road's to the last bit.
std::shared_ptr<const AlignmentCopy> AlignmentCopy::of(const road_t *road)
{
    const int count = road ? road_number_horizon(road) : 0;
    if (count < 2)
        return nullptr;
    std::shared_ptr<AlignmentCopy> copy(new (std::nothrow) AlignmentCopy);
    if (!copy)
        return nullptr;
    road_t *source = const_cast<road_t *>(road); // road_horizon only reads
    // An insertion that runs out of memory leaves the table shorter.
    for (int i = 0; i < count; i++)
        if (road_insert_horizon(&copy->road_, road_horizon(source, i), i) != 0 ||
            road_number_horizon(&copy->road_) != i + 1)
            return nullptr;
    road_apply_horizon(&copy->road_);
    return copy;
}

const horizon_element_t *AlignmentCopy::element(int index) const
{
    return road_horizon(const_cast<road_t *>(&road_), index);
}

} // namespace velmo
