#pragma once
// The random draws of the components that choose at random (the grid filling). A source is
// handed to the component, so that tests and scenarios can fix the draws; the default one
// is seeded from the clock.

#include <cstdint>
#include <random>

namespace gamecore::components {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /// A draw uniform over [0, bound); a bound of 0 or less is the argument-out-of-range error.
    virtual int32_t Next(int32_t bound) = 0;
};

/// Draws from a 32-bit Mersenne twister, without bias; one seed gives one sequence of draws
/// on every machine and build.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint32_t seed) : Engine(seed) {}
    int32_t Next(int32_t bound) override;
    /// A seed from the current time.
    static uint32_t ClockSeed();

private:
    std::mt19937 Engine;
};

}  // namespace gamecore::components
