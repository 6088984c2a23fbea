#pragma once
// The points one completed OCR job costs.

#include <string>

namespace tovi {

struct TariffInput {
    long long pages = 0;       // the job's page count
    long long bytes = 0;       // size of the stored result
    bool lite = false;         // the poller's lite-mode copy
    std::string member_class;  // "루미셈정회원" is the partner class, which pays nothing
    std::string 할인종료;      // membership end date "%Y-%m-%d"
    std::string today;         // "%Y-%m-%d"
};

// Partner class: 0. Otherwise the member price applies while 할인종료 is on
// or after today (compared as texts):
//   lite:   30 x pages (member), 80 x pages (other)
//   normal: 20 x pages + ceil(bytes x 0.002) (member),
//           (80 x pages + ceil(bytes x 0.013)) x 50 / 100, fraction dropped (other)
long long point_tariff(const TariffInput& in);

}  // namespace tovi
