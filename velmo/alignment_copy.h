// A private copy of a road's horizontal alignment, as it was when it was
// taken: the alignment editor may change the workspace's road while worker
// threads measure sections on the copy, which nothing changes.
#pragma once

#include "road.h"

#include <memory>

namespace velmo {

class AlignmentCopy {
public:
    // Null when the road has no line (fewer than two elements) or memory
    // runs out.
    static std::shared_ptr<const AlignmentCopy> of(const road_t *road);
    ~AlignmentCopy();
    AlignmentCopy(const AlignmentCopy &) = delete;
    AlignmentCopy &operator=(const AlignmentCopy &) = delete;

    const road_t *road() const { return &road_; }
    int elements() const { return road_number_horizon(&road_); }
    // Null for a bad index.
    const horizon_element_t *element(int index) const;

private:
    AlignmentCopy();

    road_t road_;
};

} // namespace velmo
