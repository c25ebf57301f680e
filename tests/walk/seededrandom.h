// SPDX-License-Identifier: MIT
#pragma once

// The walk's random source: a std::mt19937 seeded from a number, whose every
// draw is logged for the oracle.

#include "exercise/random.h"

#include <cstdint>
#include <random>
#include <vector>

namespace walk {

// A std::mt19937 seeded from a number, so that a walk can be replayed. Reseed
// derives a fresh seed from that number and the count of reseeds, as a base
// change must draw from a new seed. Every draw is logged for the oracle, which
// predicts the factors of a new exercise from them.
class SeededRandom final : public RandomSource {
public:
    struct Draw {
        int Bound;
        int Value;
    };

    explicit SeededRandom(std::uint32_t seed) { SetSeed(seed); }

    // Starts over: the same seed gives the same draws and the same reseeds.
    void SetSeed(std::uint32_t seed)
    {
        m_seed = seed;
        m_reseeds = 0;
        m_engine.seed(seed);
    }
    void Reseed() override
    {
        ++m_reseeds;
        std::seed_seq seq{m_seed, static_cast<std::uint32_t>(m_reseeds)};
        m_engine.seed(seq);
    }
    int RandomBelow(int n) override
    {
        const int value = std::uniform_int_distribution<int>(0, n - 1)(m_engine);
        m_draws.push_back({n, value});
        return value;
    }

    int Reseeds() const { return m_reseeds; }
    std::vector<Draw> TakeDraws() { return std::exchange(m_draws, {}); }

private:
    std::mt19937 m_engine;
    std::uint32_t m_seed = 0;
    int m_reseeds = 0;
    std::vector<Draw> m_draws;
};

} // namespace walk
