/*
 * Checks how a frame travels over a simulated LAN and how its records are kept in pooled lists.
 * The nodes of a LAN form a ring around a hub; a send goes through the node's txHook to the
 * broadcast, which marks the frame with LAN and sender and calls the rxHook of the other nodes.
 * The hook used here logs into one vector shared by the whole file, which the fixture empties
 * before each test. The later tests cover the frame's role bits and copying, and who owns a record
 * as it enters, leaves or changes lists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/class_pool.h"
#include "engine/pdu.h"
#include "engine/sim_lan.h"

namespace {

// What each receiving node saw, in order of the calls.
struct Reception {
    Node* node;
    int32_t lanId;
    Node* sender;
};
std::vector<Reception> received;

// Copies the LAN and sender at the moment of the call, so later changes to the frame cannot alter
// what was logged.
void RecordRx(Node* node, Pdu* bpdu) { received.push_back({node, bpdu->lanId, bpdu->sender}); }

struct LanFixture : ::testing::Test {
    SimLan lan{nullptr, 7};
    std::vector<Node*> nodes;

    void SetUp() override {
        received.clear();
        lan.hub->rxHook = &RecordRx;  // must never be called
    }
    void TearDown() override {
        // Runs while lan still exists, because the fixture's members are destroyed after TearDown;
        // a node being deleted unlinks itself from neighbours that are still there.
        for (Node* n : nodes) delete n;
    }
    Node* Attach() {
        Node* n = new Node();
        // Init must come first: it sets the hooks to do-nothing functions and the link to down,
        // and would undo the settings below. The nodes vector owns the result.
        n->Init(nullptr);
        n->rxHook = &RecordRx;
        n->txHook = &SimLan::BroadcastPdu;
        n->linkUp = 1;
        n->JoinRing(lan.hub);
        nodes.push_back(n);
        return n;
    }
};

TEST_F(LanFixture, LonePortReachesNobody) {
    Node* a = Attach();
    Pdu bpdu;
    // Sending succeeds even with no receiver, and the frame is still marked with the LAN's id.
    EXPECT_TRUE(a->Send(&bpdu));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(bpdu.lanId, 7);
}

TEST_F(LanFixture, EveryOtherNodeInRingOrderNotTheSenderNorTheHub) {
    Node* a = Attach();
    Node* b = Attach();
    Node* c = Attach();
    Pdu bpdu;
    ASSERT_TRUE(b->Send(&bpdu));
    ASSERT_EQ(received.size(), 2u);
    // Delivery starts after the hub, not after the sender: b sends, yet a is served before c.
    EXPECT_EQ(received[0].node, a);
    EXPECT_EQ(received[1].node, c);
    for (const Reception& r : received) {
        EXPECT_EQ(r.lanId, 7);
        EXPECT_EQ(r.sender, b);
    }
    EXPECT_EQ(bpdu.lanId, 7);
    EXPECT_EQ(bpdu.sender, b);
    EXPECT_EQ(lan.NodeCount(), 3);
}

TEST_F(LanFixture, LinkDownSendsNothing) {
    Attach();
    Node* b = Attach();
    b->linkUp = 0;
    Pdu bpdu;
    EXPECT_FALSE(b->Send(&bpdu));
    EXPECT_TRUE(received.empty());
    // The id is still 0, so the broadcast was never reached; a link that is down stops the frame
    // inside Send.
    EXPECT_EQ(bpdu.lanId, 0);
}

TEST_F(LanFixture, LeavingTheRingKeepsTheOrderOfTheOthers) {
    Node* a = Attach();
    Node* b = Attach();
    Node* c = Attach();
    Node* d = Attach();
    // Leaving turns the node into a ring of one with no hub, which is what makes a second call
    // harmless.
    b->LeaveRing();
    EXPECT_EQ(b->next, b);
    EXPECT_EQ(b->hub, nullptr);
    b->LeaveRing();  // alone already: nothing happens
    Pdu bpdu;
    d->Send(&bpdu);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].node, a);
    EXPECT_EQ(received[1].node, c);
    b->JoinRing(lan.hub);  // back in, at the tail
    received.clear();
    // The ring is now hub, a, c, d, b: rejoining does not restore the old place.
    a->Send(&bpdu);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].node, c);
    EXPECT_EQ(received[1].node, d);
    EXPECT_EQ(received[2].node, b);
}

TEST_F(LanFixture, TheLastNodeLeavingLetsTheNextJoinAfterTheOneBeforeIt) {
    Node* a = Attach();
    Node* b = Attach();
    Node* c = Attach();
    // c is the tail, so the ring's end must move back to b. Otherwise d would be linked behind the
    // detached c and miss the frame.
    c->LeaveRing();
    Node* d = Attach();
    Pdu bpdu;
    a->Send(&bpdu);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].node, b);
    EXPECT_EQ(received[1].node, d);
    EXPECT_EQ(lan.NodeCount(), 3);
}

TEST_F(LanFixture, DeletedNodeLeavesTheRing) {
    Node* a = Attach();
    Node* b = Attach();
    Node* c = Attach();
    // Taken out of the vector before the delete, or TearDown would delete b a second time.
    nodes.erase(nodes.begin() + 1);
    delete b;
    Pdu bpdu;
    a->Send(&bpdu);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].node, c);
}

TEST(SimLan, DeletedLanReleasesItsNodes) {
    auto* lan = new SimLan(nullptr, 3);
    Node node;
    node.JoinRing(lan->hub);
    EXPECT_EQ(node.hub, lan->hub);
    EXPECT_EQ(lan->hub->owner, lan);
    // The node outlives its LAN here. It must be detached, since its own destructor would
    // otherwise unlink it through freed memory.
    delete lan;
    EXPECT_EQ(node.hub, nullptr);
    EXPECT_EQ(node.next, &node);
}

TEST(SimLan, SentinelHasNoHub) {
    // Without an id the LAN is only a list head. It has no hub, so code that walks a LAN's nodes
    // must test for null first, as NodeCount has to here.
    SimLan sentinel(nullptr);
    EXPECT_EQ(sentinel.id, 0);
    EXPECT_EQ(sentinel.hub, nullptr);
    EXPECT_EQ(sentinel.next, &sentinel);
    EXPECT_EQ(sentinel.NodeCount(), 0);
}

TEST(Node, FreshNodeIsAloneWithQuietHooks) {
    Node n;
    int owner = 0;
    n.Init(&owner);
    EXPECT_EQ(n.owner, &owner);
    EXPECT_EQ(n.next, &n);
    EXPECT_EQ(n.hub, nullptr);
    // The hooks are never null after Init, so they can be called without a check.
    EXPECT_EQ(n.rxHook, &Node::NoOpCallback);
    EXPECT_EQ(n.txHook, &Node::NoOpCallback);
    EXPECT_EQ(n.linkHook, &Node::NoLinkAction);
    EXPECT_EQ(n.linkUp, 0);
}

Pdu MakeBpdu() {
    Pdu p;
    p.lanId = 5;
    p.protocolVersion = Pdu::kVersionRst;
    p.bpduType = Pdu::kTypeRst;
    p.flags = Pdu::kFlagProposal | Pdu::kFlagTopologyChangeAck;
    // Must follow the assignment to flags, which would wipe the role; SetRole itself keeps the
    // other bits.
    p.SetRole(Pdu::kRoleDesignated);
    p.msgPriority.SetBridgeVector(0x111);
    p.msgPriority.rootPathCost = 20;
    p.msgTimes = {0x0100, 0x1400, 0x0200, 0x0F00};
    p.version1Length = 0;
    return p;
}

TEST(Pdu, CopyFromCopiesContentButNotLinks) {
    Pdu source = MakeBpdu();
    Node sender;
    source.sender = &sender;
    PduList list;
    Pdu* onList = Pdu::Alloc();
    list.Append(onList);
    // The record is on a list while it is overwritten. Copying the links as well would replace its
    // neighbours with those of source and break the list.
    onList->CopyFrom(source);
    EXPECT_EQ(onList->next, list.First()->next);  // still on the list
    EXPECT_EQ(list.First(), onList);
    EXPECT_EQ(onList->lanId, 5);
    EXPECT_EQ(onList->sender, &sender);
    EXPECT_EQ(onList->flags, source.flags);
    EXPECT_EQ(onList->Role(), Pdu::kRoleDesignated);
    EXPECT_TRUE(onList->msgPriority.SameAs(source.msgPriority));
    EXPECT_EQ(onList->msgTimes, source.msgTimes);

    Pdu copy(source);  // a copy starts alone
    EXPECT_EQ(copy.next, &copy);
    EXPECT_EQ(copy.prev, &copy);
    EXPECT_EQ(copy.flags, source.flags);
}

TEST(Pdu, RoleBitsLeaveTheOtherFlags) {
    Pdu p;
    p.flags = 0xFF;
    p.SetRole(Pdu::kRoleAlternateOrBackup);
    // Only bit 3 drops, 0xFF to 0xF7, so the old role is cleared before the new one is set; a
    // plain OR would have left 0xFF.
    EXPECT_EQ(p.flags, 0xF7);
    EXPECT_EQ(p.Role(), Pdu::kRoleAlternateOrBackup);
}

std::vector<int32_t> LanIds(const PduList& list) {
    std::vector<int32_t> ids;
    for (Pdu* p : list) ids.push_back(p->lanId);
    return ids;
}

// The caller owns the record until a list takes it; after that the list frees it unless it is
// removed first.
Pdu* Record(int32_t lanId, Node* sender = nullptr) {
    Pdu* p = Pdu::Alloc();
    p->lanId = lanId;
    p->sender = sender;
    return p;
}

TEST(PduList, AppendRemovePopKeepOrderAndCount) {
    PduList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.PopFront(), nullptr);
    Pdu* one = Record(1);
    Pdu* two = Record(2);
    list.Append(one);
    list.Append(two);
    list.Append(Record(3));
    EXPECT_EQ(LanIds(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(list.Count(), 3);
    // Remove only unlinks. Ownership returns to the caller, who must free the record, and the same
    // holds for PopFront below.
    list.Remove(two);
    EXPECT_EQ(two->next, two);
    Pdu::Free(two);
    EXPECT_EQ(LanIds(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(list.Count(), 2);
    Pdu* first = list.PopFront();
    EXPECT_EQ(first, one);
    Pdu::Free(first);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Last()->lanId, 3);
}

TEST(PduList, FreeAllReturnsEveryRecordToThePool) {
    // The pool is shared by all tests in the process, so only differences from this starting count
    // mean anything.
    const int64_t before = Pdu::Pool().InUse();
    {
        PduList list;
        for (int i = 0; i < 4; ++i) list.Append(Record(i));
        EXPECT_EQ(Pdu::Pool().InUse(), before + 4);
        list.FreeAll();
        EXPECT_TRUE(list.Empty());
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(Pdu::Pool().InUse(), before);
        list.Append(Record(9));  // the destructor frees what is left
    }
    EXPECT_EQ(Pdu::Pool().InUse(), before);
}

TEST(PduList, TakeOverSplicesInOrderAndForgetsSenders) {
    Node sender;
    PduList source, target;
    target.Append(Record(1));
    source.Append(Record(2, &sender));
    source.Append(Record(3, &sender));
    // Remembered before the move, to show afterwards that the record itself changed lists.
    Pdu* moved = source.First();
    // Moves both records behind the one already there, 1 then 2 and 3, and clears their senders.
    // The source must end as a valid empty list, with its count at 0, because it is used again
    // below.
    target.TakeOver(source);
    EXPECT_TRUE(source.Empty());
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(target.Count(), 3);
    EXPECT_EQ(LanIds(target), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(target.Next(target.First()), moved);  // the same record, not a copy
    for (Pdu* p : target) EXPECT_EQ(p->sender, nullptr);
    // Both lists still work afterwards.
    source.Append(Record(4));
    target.Append(Record(5));
    EXPECT_EQ(LanIds(source), (std::vector<int32_t>{4}));
    EXPECT_EQ(LanIds(target), (std::vector<int32_t>{1, 2, 3, 5}));
    target.TakeOver(target);  // onto itself: nothing happens
    EXPECT_EQ(target.Count(), 4);
}

}  // namespace
