#include "engine/workers/point_tariff.h"

namespace tovi {

long long point_tariff(const TariffInput& in) {
    if (in.member_class == "루미셈정회원") return 0;
    const bool member = in.할인종료 >= in.today;
    if (in.lite) return (member ? 30 : 80) * in.pages;
    // Whole-number forms of the ceilings keep 0.002 and 0.013 exact.
    if (member) return 20 * in.pages + (2 * in.bytes + 999) / 1000;
    const long long sum = 80 * in.pages + (13 * in.bytes + 999) / 1000;
    return sum * (100 - 50) / 100;
}

}  // namespace tovi
