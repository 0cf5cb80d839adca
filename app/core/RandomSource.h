// The quiz's one pseudo-random generator, behind an interface so that tests can script every draw.
#pragma once

#include <cstdint>
#include <deque>
#include <random>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number from 0 to n - 1, uniformly distributed; 0 when n is below 1.
    virtual int32_t Random(int32_t n) = 0;
};

// The program's generator, seeded once from the time of day.
class ClockRandomSource : public RandomSource {
public:
    ClockRandomSource();
    int32_t Random(int32_t n) override;

private:
    std::mt19937 engine_;
};

// Hands out the queued draws in order (each reduced into range); 0 once the queue is empty.
class ScriptedRandomSource : public RandomSource {
public:
    ScriptedRandomSource() = default;
    ScriptedRandomSource(std::initializer_list<int32_t> draws) : draws_(draws) {}
    void Queue(int32_t draw) { draws_.push_back(draw); }
    size_t Remaining() const { return draws_.size(); }
    int32_t Random(int32_t n) override;

private:
    std::deque<int32_t> draws_;
};
