#pragma once
// The test fixture over TVulkanTestDevice.

#include "VulkanTestDevice.h"

#include <gtest/gtest.h>

// One device for all tests of a suite.
class TVulkanTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { g_Device = TVulkanTestDevice::Create(); }
  static void TearDownTestSuite() { g_Device.reset(); }
  void SetUp() override {
    if (!g_Device) GTEST_SKIP() << "no Vulkan device on this machine";
  }
  static ID3D12Device* Device() { return g_Device ? g_Device->Device() : nullptr; }
  static inline std::unique_ptr<TVulkanTestDevice> g_Device;
};
