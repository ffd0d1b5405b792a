#pragma once
#include <string>
#include <string_view>

namespace nw {

class BuildCache;

// Links a program of the current context from the full texts of a vertex and a fragment
// shader. With a cache, the driver's binary of the linked program is kept there under `name`
// and the count of processors the process may run on (see gl_program.cpp), keyed by both
// texts and the driver's name and version, and a later link of the same texts loads that
// binary instead: the shader compiler never starts, which spares its time and the memory it
// would hold for the rest of the run. A binary the driver no longer takes (an updated
// driver) is compiled again from the texts and kept anew. 0, with which shader failed and
// the compiler's words in err, when the texts do not compile or link.
unsigned linkProgram(std::string_view name, const std::string& vertex, const std::string& fragment,
                     BuildCache* cache, std::string& err);

}  // namespace nw
