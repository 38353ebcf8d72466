// The horde's velocity sampling chooses the very same velocity, to the bit, as Detour's sampler
// for the same agent, neighbours, mesh edges and settings: the horde steers as it did.

#include <gtest/gtest.h>

#include <DetourObstacleAvoidance.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "platform/navigation/HordeAvoidance.h"

using namespace vr;

namespace {

struct Neighbour {
    float pos[3], rad, vel[3], dvel[3];
};
struct Edge {
    float p[3], q[3];
};
struct Agent {
    std::string name;
    float pos[3], rad, vmax, vel[3], dvel[3];
    std::vector<Neighbour> circles;
    std::vector<Edge> segments;
};

dtObstacleAvoidanceParams Params(unsigned char divs, unsigned char rings, unsigned char depth) {
    // Detour's crowd defaults, with the pattern given.
    return {0.4f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, divs, rings, depth};
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A penalty can be not-a-number (a neighbour on the agent's very spot makes every candidate's
// so): such a candidate never wins, and which sign the processor gives the NaN (it depends on
// the order the compiler put the operands of an addition in) reaches no decision.
bool SamePenalty(float a, float b) { return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b); }

// Both samplers on one agent; the velocities, and every candidate weighed with its penalty
// parts, must agree bit for bit, and so must the velocity the horde takes with nothing recorded.
void ExpectSameAsDetour(const Agent& a, const dtObstacleAvoidanceParams& params, dtObstacleAvoidanceQuery& detour,
                        HordeAvoidance& ours, dtObstacleAvoidanceDebugData& detourSamples, dtObstacleAvoidanceDebugData& ourSamples) {
    detour.reset();
    ours.Reset();
    for (const Neighbour& c : a.circles) {
        detour.addCircle(c.pos, c.rad, c.vel, c.dvel);
        ours.AddCircle(c.pos, c.rad, c.vel, c.dvel);
    }
    for (const Edge& s : a.segments) {
        detour.addSegment(s.p, s.q);
        ours.AddSegment(s.p, s.q);
    }
    float expected[3] = {7, 7, 7}, got[3] = {9, 9, 9};
    detour.sampleVelocityAdaptive(a.pos, a.rad, a.vmax, a.vel, a.dvel, expected, &params, &detourSamples);
    ours.Sample(a.pos, a.rad, a.vmax, a.vel, a.dvel, got, params, &ourSamples);
    float taken[3] = {9, 9, 9};
    ours.Sample(a.pos, a.rad, a.vmax, a.vel, a.dvel, taken, params);
    const std::string where = fmt::format("{} ({} directions x {} rings, depth {})", a.name, params.adaptiveDivs, params.adaptiveRings,
                                          params.adaptiveDepth);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Bits(got[i]), Bits(expected[i])) << where << ": axis " << i << ": " << got[i] << " against Detour's " << expected[i];
        EXPECT_EQ(Bits(taken[i]), Bits(expected[i])) << where << ", unrecorded: axis " << i << ": " << taken[i] << " against Detour's "
                                                     << expected[i];
    }
    ASSERT_EQ(ourSamples.getSampleCount(), detourSamples.getSampleCount()) << where;
    for (int i = 0; i < ourSamples.getSampleCount(); ++i) {
        const float mine[] = {ourSamples.getSampleVelocity(i)[0], ourSamples.getSampleVelocity(i)[2], ourSamples.getSamplePenalty(i),
                               ourSamples.getSampleDesiredVelocityPenalty(i), ourSamples.getSampleCurrentVelocityPenalty(i),
                               ourSamples.getSamplePreferredSidePenalty(i), ourSamples.getSampleCollisionTimePenalty(i)};
        const float theirs[] = {detourSamples.getSampleVelocity(i)[0], detourSamples.getSampleVelocity(i)[2],
                                detourSamples.getSamplePenalty(i), detourSamples.getSampleDesiredVelocityPenalty(i),
                                detourSamples.getSampleCurrentVelocityPenalty(i), detourSamples.getSamplePreferredSidePenalty(i),
                                detourSamples.getSampleCollisionTimePenalty(i)};
        for (int k = 0; k < 7; ++k)
            ASSERT_TRUE(SamePenalty(mine[k], theirs[k])) << where << ": candidate " << i << ", part " << k << ": " << mine[k]
                                                       << " against Detour's " << theirs[k];
    }
}

// The cases a horde meets, and some it should never meet.
std::vector<Agent> EdgeCases() {
    const Neighbour ahead{{0, 0, 1.0f}, 0.4f, {0, 0, -1}, {0, 0, -1}};
    const Neighbour beside{{0.7f, 0, 0.3f}, 0.4f, {0.5f, 0, 0.5f}, {0, 0, 1}};
    const Edge wall{{-2, 0, 1.5f}, {2, 0, 1.5f}};
    std::vector<Agent> cases = {
        {"alone", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0.5f, 0, 2.5f}, {}, {}},
        {"walking at one ahead", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0, 0, 3}, {ahead}, {}},
        {"overlapping two", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0, 0, 3},
         {{{0.3f, 0, 0.2f}, 0.4f, {0, 0, 0}, {0, 0, 1}}, {{-0.2f, 0.1f, 0.1f}, 0.5f, {0.2f, 0, -0.4f}, {1, 0, 0}}}, {}},
        {"a neighbour on the same spot", {1, 0, 2}, 0.4f, 3, {0, 0, 1}, {0, 0, 3}, {{{1, 0, 2}, 0.4f, {0, 0, 1}, {0, 0, 3}}, beside}, {}},
        {"all at rest", {0, 0, 0}, 0.4f, 3, {0, 0, 0}, {0, 0, 0}, {{{0.8f, 0, 0}, 0.4f, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 0.8f}, 0.4f, {0, 0, 0}, {0, 0, 0}}}, {}},
        {"no wanted velocity, walking", {0, 0, 0}, 0.4f, 3, {1, 0, 1}, {0, 0, 0}, {ahead, beside}, {wall}},
        {"no speed at all", {0, 0, 0}, 0.4f, 0, {0, 0, 0}, {0, 0, 0}, {ahead}, {wall}},
        {"stopped but pushed", {0, 0, 0}, 0.4f, 0, {0.3f, 0, 0.2f}, {0, 0, 0}, {ahead, beside}, {}},
        {"facing a wall", {0, 0, 0}, 0.4f, 3, {0, 0, 2}, {0, 0, 3}, {}, {wall, {{2, 0, 1.5f}, {2, 0, -2}}}},
        {"touching a wall", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0.5f, 0, 3}, {beside},
         {{{-2, 0, 0.005f}, {2, 0, 0.005f}}, {{0, 0, -1}, {0, 0, 1}}, wall}},
        {"at a segment's end", {2, 0, 1.5f}, 0.4f, 3, {0, 0, 1}, {0, 0, 3}, {}, {wall}},
        {"a point of a wall", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0, 0, 3}, {}, {{{0.5f, 0, 1}, {0.5f, 0, 1}}}},
        {"wanted faster than it may go", {0, 0, 0}, 0.4f, 1, {0, 0, 1}, {0, 0, 30}, {ahead}, {}},
    };
    // More neighbours and edges than there is room for: the first are kept.
    Agent crowded{"crowded", {0, 0, 0}, 0.4f, 3, {0, 0, 1}, {0, 0, 3}, {}, {}};
    for (int i = 0; i < 10; ++i) {
        const float x = -1.5f + 0.3f * static_cast<float>(i);
        crowded.circles.push_back({{x, 0, 0.9f - 0.1f * static_cast<float>(i)}, 0.4f, {0, 0, -0.5f}, {0, 0, 1}});
        crowded.segments.push_back({{x, 0, 2 + 0.2f * static_cast<float>(i)}, {x + 1, 0, 2.2f + 0.2f * static_cast<float>(i)}});
    }
    cases.push_back(crowded);
    return cases;
}

// Agents in a horde: neighbours all round at up to four radii, some inside each other, with the
// velocities they walk at, and mesh edges about.
std::vector<Agent> RandomCases(int count) {
    std::mt19937 rng(1234);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<Agent> cases;
    for (int n = 0; n < count; ++n) {
        Agent a{fmt::format("random {}", n), {in(-20, 20), in(-0.2f, 0.2f), in(-20, 20)}, in(0.2f, 0.6f), in(0, 4), {}, {}, {}, {}};
        for (int i : {0, 2}) {
            a.vel[i] = in(-a.vmax, a.vmax) * 0.7f;
            a.dvel[i] = in(-a.vmax, a.vmax) * 0.7f;
        }
        const int circles = static_cast<int>(rng() % 8), segments = static_cast<int>(rng() % 9);
        for (int i = 0; i < circles; ++i) {
            Neighbour c{{a.pos[0] + in(-4 * a.rad, 4 * a.rad), a.pos[1] + in(-0.1f, 0.1f), a.pos[2] + in(-4 * a.rad, 4 * a.rad)}, in(0.2f, 0.6f), {}, {}};
            for (int k : {0, 2}) {
                c.vel[k] = in(-3, 3);
                c.dvel[k] = in(-3, 3);
            }
            a.circles.push_back(c);
        }
        for (int i = 0; i < segments; ++i) {
            Edge s{{a.pos[0] + in(-3, 3), a.pos[1], a.pos[2] + in(-3, 3)}, {}};
            for (int k : {0, 1, 2}) s.q[k] = s.p[k] + in(-3, 3);
            if (rng() % 5 == 0) {  // through the agent
                for (int k : {0, 2}) s.p[k] = a.pos[k] - (s.q[k] - a.pos[k]);
            }
            a.segments.push_back(s);
        }
        cases.push_back(a);
    }
    return cases;
}

class HordeAvoidanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        detour_ = dtAllocObstacleAvoidanceQuery();
        ASSERT_TRUE(detour_ && detour_->init(6, 8));
        ASSERT_TRUE(ours_.Init(6, 8));
        ASSERT_TRUE(narrow_.Init(6, 8, false));
        ASSERT_TRUE(detourSamples_.init(1024) && ourSamples_.init(1024));
    }
    void TearDown() override { dtFreeObstacleAvoidanceQuery(detour_); }
    // Weighed eight candidates a step where this processor can, and four.
    void ExpectSame(const Agent& a, const dtObstacleAvoidanceParams& p) {
        ExpectSameAsDetour(a, p, *detour_, ours_, detourSamples_, ourSamples_);
        ExpectSameAsDetour(a, p, *detour_, narrow_, detourSamples_, ourSamples_);
    }

    dtObstacleAvoidanceQuery* detour_ = nullptr;
    HordeAvoidance ours_, narrow_;
    dtObstacleAvoidanceDebugData detourSamples_, ourSamples_;
};

TEST_F(HordeAvoidanceTest, ChoosesDetoursVelocityToTheBit) {
    // The horde's pattern and Detour's default first, then other odd patterns.
    const dtObstacleAvoidanceParams patterns[] = {Params(5, 2, 2), Params(7, 2, 5), Params(1, 1, 3), Params(3, 4, 1), Params(31, 3, 2),
                                                  Params(9, 0, 0)};
    std::vector<Agent> agents = EdgeCases();
    for (Agent& a : RandomCases(400)) agents.push_back(std::move(a));
    for (const dtObstacleAvoidanceParams& p : patterns) {
        ASSERT_TRUE(HordeAvoidance::Samples(p));
        for (const Agent& a : agents) ExpectSame(a, p);
    }
    // Weights that make the early outs bite differently.
    dtObstacleAvoidanceParams heavy = Params(5, 2, 2);
    heavy.weightToi = 40;
    heavy.weightSide = 0;
    heavy.horizTime = 0.5f;
    for (const Agent& a : agents) ExpectSame(a, heavy);
}

TEST_F(HordeAvoidanceTest, PatternsItCannotMatchGoToDetour) {
    // An even number of directions leaves a point of Detour's pattern unwritten; no directions
    // at all is a pattern Detour precomputes.
    for (unsigned char divs : {0, 2, 8, 32, 40}) EXPECT_FALSE(HordeAvoidance::Samples(Params(divs, 2, 2))) << int(divs);
    // Still a velocity within reach: Detour's own query answers.
    const Agent a = EdgeCases()[1];
    float nvel[3] = {9, 9, 9};
    ours_.Reset();
    for (const Neighbour& c : a.circles) ours_.AddCircle(c.pos, c.rad, c.vel, c.dvel);
    ours_.Sample(a.pos, a.rad, a.vmax, a.vel, a.dvel, nvel, Params(0, 2, 2));
    EXPECT_LE(nvel[0] * nvel[0] + nvel[2] * nvel[2], (a.vmax + 0.001f) * (a.vmax + 0.001f));
    EXPECT_EQ(nvel[1], 0.0f);
}

}  // namespace
