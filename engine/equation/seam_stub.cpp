// Temporary: the insertion side of the equation converter is built on
// another branch. These keep the structure side linkable until it lands.
#include "engine/builder/hwpwork.h"

namespace tovi {

void hwpwork::수식마무리(hwp::HwpObject&, Text, int, int, const Text&, int) {}
void hwpwork::워딩(hwp::HwpObject&, const Text&, int, const Text&) {}

}  // namespace tovi
