/*
 * Splices records in and out of a circular list whose head is a sentinel, so that linking needs no
 * special case for an empty list or either end.
 */
#include "engine/pdu.h"

#include "engine/class_pool.h"

void PduList::Append(Pdu* bpdu) {
    bpdu->next = &head_;
    bpdu->prev = head_.prev;
    head_.prev->next = bpdu;
    head_.prev = bpdu;
    ++count;
}

void PduList::Remove(Pdu* bpdu) {
    bpdu->prev->next = bpdu->next;
    bpdu->next->prev = bpdu->prev;
    bpdu->next = bpdu->prev = bpdu;
    --count;
}

Pdu* PduList::PopFront() {
    Pdu* first = First();
    if (first != nullptr) Remove(first);
    return first;
}

void PduList::FreeAll() {
    // From the first record on, each read before it goes; the list is left empty.
    PduLink* link = head_.next;
    while (link != &head_) {
        PduLink* following = link->next;
        Pdu::Free(static_cast<Pdu*>(link));
        link = following;
    }
    // The records were freed without being unlinked, so the head's links dangle until this reset.
    Init();
}

void PduList::TakeOver(PduList& source) {
    if (&source == this || source.Empty()) return;
    // Must come before the splice, while the walk still ends at source's own head.
    for (Pdu* bpdu : source) bpdu->sender = nullptr;
    PduLink* first = source.head_.next;
    PduLink* last = source.head_.prev;
    first->prev = head_.prev;
    head_.prev->next = first;
    last->next = &head_;
    head_.prev = last;
    count += source.count;
    // Otherwise source would free the moved records again when destroyed.
    source.Init();
}
