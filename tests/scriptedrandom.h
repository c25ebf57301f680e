// SPDX-License-Identifier: MIT
#pragma once

#include "exercise/random.h"

#include <deque>
#include <initializer_list>
#include <stdexcept>

// A random source that hands out the values it was given, in order, so that a
// test can put a known exercise on the board. Running dry, or a value that does
// not fit the draw, is a fault of the test and throws.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<int> values)
        : m_values(values)
    {
    }

    void Push(std::initializer_list<int> values) { m_values.insert(m_values.end(), values); }
    void Reseed() override { ++m_reseeds; }
    int RandomBelow(int n) override
    {
        if (m_values.empty())
            throw std::logic_error("scripted random source ran dry");
        const int value = m_values.front();
        if (value < 0 || value >= n)
            throw std::logic_error("scripted value does not fit the draw");
        m_values.pop_front();
        return value;
    }

    int Reseeds() const { return m_reseeds; }
    std::size_t Left() const { return m_values.size(); }

private:
    std::deque<int> m_values;
    int m_reseeds = 0;
};
