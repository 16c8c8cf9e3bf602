// BPDU records and the counted, doubly linked lists that hold them. A record is a BPDU in
// flight, waiting in a receive queue, or kept on a port's record of what it sent or
// received; its content travels as fields and is never encoded into octets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/class_pool.h"
#include "engine/field_list.h"
#include "engine/rst_ids.h"

class Node;

// The links of a record in a list; the list head carries the same links.
struct PduLink {
    PduLink* next = this;
    PduLink* prev = this;

    PduLink() = default;
    // Links are never copied: a copy starts alone.
    PduLink(const PduLink&) : PduLink() {}
    PduLink& operator=(const PduLink&) { return *this; }
};

struct Pdu : PduLink {
    // BPDU types and protocol versions.
    static constexpr uint8_t kTypeConfig = 0x00;
    static constexpr uint8_t kTypeRst = 0x02;
    static constexpr uint8_t kTypeTcn = 0x80;
    static constexpr uint8_t kVersionStp = 0;
    static constexpr uint8_t kVersionRst = 2;
    // The flags octet.
    static constexpr uint8_t kFlagTopologyChange = 0x01;
    static constexpr uint8_t kFlagProposal = 0x02;
    static constexpr uint8_t kRoleMask = 0x0C;
    static constexpr int kRoleShift = 2;
    static constexpr uint8_t kFlagLearning = 0x10;
    static constexpr uint8_t kFlagForwarding = 0x20;
    static constexpr uint8_t kFlagAgreement = 0x40;
    static constexpr uint8_t kFlagTopologyChangeAck = 0x80;
    // Port role values of the flags octet.
    static constexpr uint8_t kRoleUnknown = 0;
    static constexpr uint8_t kRoleAlternateOrBackup = 1;
    static constexpr uint8_t kRoleRoot = 2;
    static constexpr uint8_t kRoleDesignated = 3;

    Pdu() = default;
    // Content copy (CopyFrom); the copy's links point to itself.
    Pdu(const Pdu& other) : PduLink() { CopyFrom(other); }
    // Content copy; the links are not touched.
    Pdu& operator=(const Pdu& other) {
        CopyFrom(other);
        return *this;
    }

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static ClassPool& Pool();

    // A fresh record from the pool: links to itself, LAN id 0, every field zero.
    static Pdu* Alloc() { return NewUncleared<Pdu>(); }  // the constructor sets every field
    // Returns a record to the pool; none is ignored. The record must be on no list.
    static void Free(Pdu* bpdu) { delete bpdu; }

    // Copies the LAN id, the sender and the whole BPDU content; the links are not touched.
    void CopyFrom(const Pdu& other);

    uint8_t Role() const { return static_cast<uint8_t>((flags & kRoleMask) >> kRoleShift); }
    void SetRole(uint8_t role) {
        flags = static_cast<uint8_t>((flags & ~kRoleMask) | ((role << kRoleShift) & kRoleMask));
    }

    // The content fields (links and sender are not listed).
    template <class V>
    constexpr void Fields(V&& v) {
        v("lanId", lanId);
        v("protocolId", protocolId);
        v("protocolVersion", protocolVersion);
        v("bpduType", bpduType);
        v("flags", flags);
        v("msgPriority", msgPriority);
        v("msgTimes", msgTimes);
        v("version1Length", version1Length);
    }

    // Declared by size, not in the order of Fields, so that the content fills one block
    // without padding, from lanId to version1Length (see BytewiseBlock<Pdu> below).
    Node* sender = nullptr;   // not owned
    int32_t lanId = 0;        // LAN the BPDU travelled on; 0 until sent
    uint16_t protocolId = 0;  // always 0
    uint8_t protocolVersion = 0;
    uint8_t bpduType = 0;
    RstPriVect msgPriority;  // message priority (the fifth component travels unused)
    RstTimes msgTimes;       // Message Age, Max Age, Hello Time, Forward Delay in 8.8
    uint8_t flags = 0;
    uint8_t version1Length = 0;
};

inline ClassPool& Pdu::Pool() {
    static ClassPool pool("Pdu", sizeof(Pdu));
    return pool;
}

inline void* Pdu::operator new(size_t size) { return Pool().Alloc(size); }

inline void Pdu::operator delete(void* block) { Pool().Free(block); }

inline void Pdu::CopyFrom(const Pdu& other) {
    if (&other == this) return;
    sender = other.sender;
    lanId = other.lanId;
    protocolId = other.protocolId;
    protocolVersion = other.protocolVersion;
    bpduType = other.bpduType;
    msgPriority = other.msgPriority;
    msgTimes = other.msgTimes;
    flags = other.flags;
    version1Length = other.version1Length;
}

// A record's content is compared in one block (a port's copy of the last BPDU it received
// is compared whenever a step records the port).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <>
struct BytewiseBlock<Pdu> {
    static constexpr size_t begin = offsetof(Pdu, lanId);
    static constexpr size_t end = offsetof(Pdu, version1Length) + sizeof(Pdu::version1Length);
};
#pragma GCC diagnostic pop

// A counted circular list of records headed by the list itself. It owns its records: the
// ones still on it when it goes away return to the pool.
class PduList {
  public:
    PduList() = default;
    ~PduList() {
        if (!Empty()) FreeAll();
    }
    PduList(const PduList&) = delete;
    PduList& operator=(const PduList&) = delete;

    // Empty (does not free records; use FreeAll for that).
    void Init() {
        head_.next = head_.prev = &head_;
        count = 0;
    }
    // Links the record in at the tail.
    void Append(Pdu* bpdu);
    // Unlinks one record of this list; its links then point to itself.
    void Remove(Pdu* bpdu);
    // Unlinks and returns the first record, or none when the list is empty.
    Pdu* PopFront();
    // Unlinks every record, from the first, and returns each to the pool.
    void FreeAll();
    // Moves all records of source to the tail of this list in order, leaving source empty.
    // The moved records' senders become none: they belonged to the source's world.
    void TakeOver(PduList& source);

    bool Empty() const { return head_.next == &head_; }
    int32_t Count() const { return count; }
    // First record, or none; the record after bpdu, or none at the end.
    Pdu* First() const { return Get(head_.next); }
    Pdu* Last() const { return Get(head_.prev); }
    Pdu* Next(const Pdu* bpdu) const { return Get(bpdu->next); }

    class iterator {
      public:
        iterator(const PduList* list, Pdu* bpdu) : list_(list), bpdu_(bpdu) {}
        Pdu* operator*() const { return bpdu_; }
        iterator& operator++() {
            bpdu_ = list_->Next(bpdu_);
            return *this;
        }
        bool operator!=(const iterator& other) const { return bpdu_ != other.bpdu_; }

      private:
        const PduList* list_;
        Pdu* bpdu_;
    };
    iterator begin() const { return iterator(this, First()); }
    iterator end() const { return iterator(this, nullptr); }

    int32_t count = 0;

  private:
    Pdu* Get(PduLink* link) const { return link == &head_ ? nullptr : static_cast<Pdu*>(link); }

    PduLink head_;
};
