#pragma once

#include <cstddef>

namespace quillory::test {

// The heap memory the program holds through operator new, and the most it held
// since the last `startMeasuring`. A program that links AllocationMeter.cpp
// replaces the global operator new and delete with counting ones.
namespace AllocationMeter {

void startMeasuring();
// Bytes held at the highest point since `startMeasuring`, beyond what was held then.
std::size_t peakGrowth();

}  // namespace AllocationMeter

}  // namespace quillory::test
