// Networks of many bridges built in code: rings, square grids and random meshes joined by
// point-to-point LANs, and a plan of staggered power-ups. Shared by the golden step hashes
// and the benchmarks, so that both calculate exactly the same networks.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "net_harness.h"

enum class NetShape { Ring, Grid, Mesh };

// n bridges numbered from 0x111 up, linked as the shape says. A mesh is a random tree plus
// one extra random link per bridge, at most 10 ports a bridge, drawn from rng.
inline void BuildShape(NetHarness& net, NetShape shape, int n, std::mt19937& rng) {
    std::vector<RstBridge*> b;
    for (int i = 0; i < n; ++i) b.push_back(net.AddBridge(0x111 + static_cast<uint32_t>(i)));
    switch (shape) {
        case NetShape::Ring:
            for (int i = 0; i < n; ++i) net.Link(b[i], b[(i + 1) % n]);
            break;
        case NetShape::Grid: {
            const int w = static_cast<int>(std::ceil(std::sqrt(n)));
            for (int i = 0; i < n; ++i) {
                if ((i % w) + 1 < w && i + 1 < n) net.Link(b[i], b[i + 1]);
                if (i + w < n) net.Link(b[i], b[i + w]);
            }
            break;
        }
        case NetShape::Mesh: {
            auto free = [&](int i) { return b[i]->portCount < 10; };
            for (int i = 1; i < n; ++i) {
                int j;
                do j = std::uniform_int_distribution<int>(0, i - 1)(rng);
                while (!free(j));
                net.Link(b[i], b[j]);
            }
            for (int k = 0; k < n; ++k) {
                const int i = std::uniform_int_distribution<int>(0, n - 1)(rng);
                const int j = std::uniform_int_distribution<int>(0, n - 1)(rng);
                if (i != j && free(i) && free(j)) net.Link(b[i], b[j]);
            }
            break;
        }
    }
}

// Staggered power-ups, as the automatic power-ups of a drawing give them: every bridge is
// marked starting and gets a power-up time below 2 s drawn from rng, in ring order. The
// bridges are kept by number, so that the plan drawn on the world as read also serves the
// live world that a scenario copies from it.
class PowerUpPlan {
  public:
    void Draw(NetHarness& net, std::mt19937& rng) {
        for (RstBridge* b : net.Bridges())
            times_.push_back({std::uniform_int_distribution<int32_t>(1, 1999)(rng), b->number});
        net.MarkAllStarting();
    }
    // Powers on the bridges due in the tick that follows the clock (none when not drawn).
    void BeforeTick(NetHarness& net) const {
        for (const auto& [at, number] : times_)
            if (at == net.Clock() + 1) net.PowerOn(net.world->FindBridge(number));
    }

  private:
    std::vector<std::pair<int32_t, uint32_t>> times_;
};
