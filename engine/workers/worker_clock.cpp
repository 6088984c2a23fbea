/*
 * Supplies the default sleep, random, date and monotonic time functions of a worker.
 */
#include "engine/workers/worker_clock.h"

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

namespace tovi {

WorkerClock::WorkerClock()
    : sleep([](double s) {
          // Zero and negative waits return at once.
          if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
      }),
      random([] {
          // One generator per thread, seeded at first use, so threads share no generator state and
          // need no lock.
          thread_local std::mt19937_64 gen{std::random_device{}()};
          return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
      }),
      today([] {
          const std::time_t t = std::time(nullptr);
          // localtime_r fills this local buffer rather than a shared static one.
          std::tm local{};
          localtime_r(&t, &local);
          char buf[16];
          std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
          return std::string(buf);
      }),
      now([] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }) {}

}  // namespace tovi
