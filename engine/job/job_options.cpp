/*
 * Looks up the page width; an unknown paper size gives 2100 whatever the orientation.
 */
#include "engine/job/job_options.h"

namespace tovi {

int page_width_for(const std::string& 용지크기, const std::string& 용지방향) {
    if (용지크기 == "a4") return 용지방향 == "세로" ? 2100 : 2970;
    if (용지크기 == "b4") return 용지방향 == "세로" ? 2570 : 3640;
    return 2100;
}

}  // namespace tovi
