/*
 * Defines 수식np처리 as the identity: the text comes back unchanged.
 */
#include "engine/builder/hwpwork.h"

namespace tovi {
Text hwpwork::수식np처리(const Text& a) { return a; }
}  // namespace tovi
