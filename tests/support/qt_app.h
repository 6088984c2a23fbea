#pragma once
// One QCoreApplication for a test program whose workers run local event
// loops and deliver queued signals.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace tovi::test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tovi_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace tovi::test
