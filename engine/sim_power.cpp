// Changes of a world from outside the protocol that follow the drawing: bridge powers, and the
// port links that follow the powers and the LANs.
#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_lan.h"
#include "engine/sim_world.h"

void SimWorld::SetBridgePowers(const std::vector<int32_t>& powers) {
    size_t i = 0;
    for (RstBridge* b : LiveBridges()) {
        if (i == powers.size()) break;
        b->power = powers[i++];
    }
    MarkBridgesChanged();
    for (SimLan* lan : Lans()) {
        if (lan->hub == nullptr) continue;
        lan->powered = 0;
        for (Node* n = lan->hub->next; n != lan->hub; n = n->next)
            if (static_cast<RstPort*>(n->owner)->bridge->power == pow_ON) ++lan->powered;
    }
    UpdatePortLinks();
}

void SimWorld::UpdatePortLinks() {
    for (RstBridge* b : Bridges()) {
        for (RstPort* p : b->Ports()) {
            if (p->node == nullptr || p->node->hub == nullptr) continue;
            const SimLan* lan = static_cast<const SimLan*>(p->node->hub->owner);
            const bool up = b->power == pow_ON &&
                            (lan->powered > 1 || lan->endStation != 0 || lan->sharedHub != 0);
            if ((p->portEnabled != 0) != up) RstPort::UpdateLink(p->node, up);
        }
    }
}
