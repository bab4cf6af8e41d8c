// Why the road library refused a road file, in the surveyor's words.
#pragma once

#include "road.h"

#include <string>

namespace velmo {

// Why the road library refused a road's ".pm" file (format 0 HaiDi, 1
// WeiDi) or road file: one sentence, starting in lower case, that names the
// line, the number and the limit it passed.  Valid UTF-8.
std::string road_refusal_text(const road_refusal_t &why, int format);

} // namespace velmo
