/*
 * Keeps elements in a chain of pool nodes and lets cursors walk it while elements are being
 * removed. A node counts the cursors standing on it; removing a held node sets its deleted mark
 * but leaves it linked, so those cursors still have neighbours to move to. Cursor moves pass
 * through standOn, which holds the new node and then releases the old one. When the last cursor
 * leaves a deleted node, release calls the virtual freeNode, whose answer depends on the kind of
 * cursor. The element count follows insertion and marking, not the freeing of nodes.
 */
#include "ZtDoubleLinkedList.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "ZtFatal.h"
#include "ZtRecordPool.h"

namespace {

const char* const kDeletedNodeMessage = "Zt_DLListCursor::data(): retrieving data from deleted node.";

} // namespace

// ---------------------------------------------------------------- ZtDoubleLinkedList

ZtDoubleLinkedList::ZtDoubleLinkedList() : m_head(nullptr), m_tail(nullptr), m_count(0) {}

ZtDoubleLinkedList::~ZtDoubleLinkedList()
{
    ZtDLListNode* n = m_head;
    while (n) {
        // The successor is read first because the node's memory is given back on the next line.
        ZtDLListNode* following = n->next;
        ZtFreeRecord(n, sizeof *n);
        n = following;
    }
    m_head = nullptr;
    m_tail = nullptr;
}

ZtDLListNode* ZtDoubleLinkedList::newNode(void* data)
{
    // Nodes come from the record pool: one small block each, no header.
    return new (ZtAllocRecord(sizeof(ZtDLListNode))) ZtDLListNode{data, false, 0, nullptr, nullptr};
}

ZtDLListNode* ZtDoubleLinkedList::liveFrom(ZtDLListNode* node)
{
    // A live node is returned as it is, so a caller that wants to advance must pass node->next,
    // not node.
    while (node && node->deleted)
        node = node->next;
    return node;
}

ZtDLListNode* ZtDoubleLinkedList::liveBefore(ZtDLListNode* node)
{
    while (node && node->deleted)
        node = node->prev;
    return node;
}

// Only links: raising m_count is left to the callers.
void ZtDoubleLinkedList::linkBefore(ZtDLListNode* node, ZtDLListNode* at)
{
    // On an empty list m_tail is null as well, and the node becomes both head and tail.
    if (!at) {
        node->prev = m_tail;
        node->next = nullptr;
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        return;
    }
    node->next = at;
    node->prev = at->prev;
    if (at->prev)
        at->prev->next = node;
    else
        m_head = node;
    at->prev = node;
}

void ZtDoubleLinkedList::linkAfter(ZtDLListNode* node, ZtDLListNode* at)
{
    // On an empty list m_head is null, so linkBefore takes its append branch and sets both ends.
    if (!at) {
        linkBefore(node, m_head);
        return;
    }
    node->prev = at;
    node->next = at->next;
    if (at->next)
        at->next->prev = node;
    else
        m_tail = node;
    at->next = node;
}

// Leaves m_count alone, because the count was already lowered when the element was removed.
void ZtDoubleLinkedList::unlinkAndFree(ZtDLListNode* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    ZtFreeRecord(node, sizeof *node);
}

// A read cursor may have left deleted nodes at the ends. Freeing one can expose another, hence the
// loops, which stop at a live or held node. If the first loop empties the list, m_tail is null too
// and the second does nothing.
void ZtDoubleLinkedList::dropLooseEnds()
{
    while (m_head && m_head->deleted && m_head->cursors == 0)
        unlinkAndFree(m_head);
    while (m_tail && m_tail->deleted && m_tail->cursors == 0)
        unlinkAndFree(m_tail);
}

ZtDLListNode* ZtDoubleLinkedList::prepend(void* data)
{
    ZtDLListNode* node = newNode(data);
    linkAfter(node, nullptr);
    ++m_count;
    return node;
}

ZtDLListNode* ZtDoubleLinkedList::append(void* data)
{
    ZtDLListNode* node = newNode(data);
    linkBefore(node, nullptr);
    ++m_count;
    return node;
}

void ZtDoubleLinkedList::append(const ZtDoubleLinkedList& other)
{
    // Bounded by the count at the start, so that appending a list to itself doubles it once.
    const int n = other.m_count;
    ZtDLListReadCursor c(other);
    for (int i = 0; i < n; ++i) {
        void* data = c.data();
        c.next();
        append(data);
    }
}

void* ZtDoubleLinkedList::remove(ZtDLListNode* node)
{
    if (!node)
        return nullptr;
    // Tested before the count is lowered, or removing a held node twice would take two off m_count
    // for one element.
    if (node->deleted)
        ZtFatalOn(stdout, "%s", kDeletedNodeMessage);
    // Read now, since the node may be freed below.
    void* data = node->data;
    --m_count;
    if (node->cursors > 0)
        node->deleted = true;
    else
        unlinkAndFree(node);
    dropLooseEnds();
    return data;
}

void* ZtDoubleLinkedList::remove(int position)
{
    ZtDLListCursor c(*this);
    // A position equal to the count passes goTo, which then stands past the end; the abort comes
    // from data() inside c.remove().
    c.goTo(position);
    // The element is returned first, then the destructor of c releases the marked node and so
    // frees it, unless another cursor still holds it.
    return c.remove();
}

ZtDLListNode* ZtDoubleLinkedList::lastNode() const
{
    return liveBefore(m_tail);
}

ZtDLListNode* ZtDoubleLinkedList::nodeAt(int position) const
{
    if (position < 0)
        return nullptr;
    // Deleted nodes do not use up a position: with A, a deleted B and C, position 1 gives C.
    ZtDLListNode* n = liveFrom(m_head);
    for (int i = 0; n && i < position; ++i)
        n = liveFrom(n->next);
    return n;
}

void* ZtDoubleLinkedList::operator[](int position) const
{
    ZtDLListNode* n = nodeAt(position);
    if (!n) {
        std::cout << "ZtDoubleLinkedList::operator [] (int) : element " << position << " not found!"
                  << std::endl;
        return nullptr;
    }
    return n->data;
}

void ZtDoubleLinkedList::swapData(Zt_DLListCursor& a, Zt_DLListCursor& b)
{
    // Two cursors on no node in the same state also return here, without the abort.
    if (a.node() == b.node() && a.atEnd() == b.atEnd())
        return;
    // Both elements are fetched before either node is written, so an abort on the second cursor
    // leaves the first node unchanged.
    void* da = a.data();
    void* db = b.data();
    a.node()->data = db;
    b.node()->data = da;
}

std::ostream& operator<<(std::ostream& os, const ZtDoubleLinkedList& list)
{
    os << "[" << std::endl;
    // The count is tested, not m_head, because an empty list can still have deleted nodes linked.
    if (list.m_count == 0) {
        os << "Empty" << std::endl;
    } else {
        for (ZtDLListNode* n = ZtDoubleLinkedList::liveFrom(list.m_head); n;
             n = ZtDoubleLinkedList::liveFrom(n->next))
            os << "   " << static_cast<const void*>(n->data) << std::endl;
    }
    os << "]";
    return os;
}

// ---------------------------------------------------------------- Zt_DLListCursor

Zt_DLListCursor::Zt_DLListCursor() : m_node(nullptr), m_atEnd(false) {}

// The copy is one more holder of the node, so the count must rise or the node could be freed under
// it.
Zt_DLListCursor::Zt_DLListCursor(const Zt_DLListCursor& other) : m_node(other.m_node), m_atEnd(other.m_atEnd)
{
    if (m_node)
        holdNode(m_node);
}

// Releases nothing: release may call freeNode, which is pure virtual here, so the derived
// destructors do it while their override still applies.
Zt_DLListCursor::~Zt_DLListCursor() {}

void Zt_DLListCursor::holdNode(ZtDLListNode* node)
{
    ++node->cursors;
}

// The node must have been held before. It may be gone on return, so callers do not touch it
// afterwards.
void Zt_DLListCursor::release(ZtDLListNode* node)
{
    --node->cursors;
    if (node->deleted && node->cursors == 0)
        freeNode(node);
}

void Zt_DLListCursor::standOn(ZtDLListNode* node, bool atEnd)
{
    // Holding before releasing matters when both are the same deleted node: its count goes 1, 2, 1
    // instead of touching 0 and being freed.
    ZtDLListNode* old = m_node;
    if (node)
        holdNode(node);
    m_node = node;
    m_atEnd = atEnd;
    if (old)
        release(old);
}

void Zt_DLListCursor::start()
{
    ZtDLListNode* first = ZtDoubleLinkedList::liveFrom(list()->m_head);
    standOn(first, first == nullptr);
}

void* Zt_DLListCursor::data() const
{
    if (!m_node)
        ZtFatalOn(stdout, "Zt_DLListCursor::data(): retrieving data from no node.");
    if (m_node->deleted)
        ZtFatalOn(stdout, "%s", kDeletedNodeMessage);
    return m_node->data;
}

void Zt_DLListCursor::next()
{
    // A deleted current node is still linked, so its next pointer is good. With no node the walk
    // begins at the head, from past the end as well as from before the start.
    ZtDLListNode* following =
        ZtDoubleLinkedList::liveFrom(m_node ? m_node->next : list()->m_head);
    standOn(following, following == nullptr);
}

ZtDLListNode* Zt_DLListCursor::previousNode() const
{
    if (m_node)
        return ZtDoubleLinkedList::liveBefore(m_node->prev);
    // Past the end, the previous node is the last live one; before the start there is none.
    if (m_atEnd)
        return list()->lastNode();
    return nullptr;
}

void Zt_DLListCursor::previous()
{
    // From the first live element the cursor goes before the start.
    standOn(previousNode(), false);
}

ZtDLListNode* Zt_DLListCursor::toFirst()
{
    start();
    return m_node;
}

void Zt_DLListCursor::toLast()
{
    ZtDLListNode* last = list()->lastNode();
    standOn(last, last == nullptr);
}

void Zt_DLListCursor::goTo(int position)
{
    const int n = list()->count();
    if (position < 0 || position > n)
        ZtFatalOn(stdout, "Zt_DLListCursor::goTo(int): position %d out of range 0 .. %d.", position, n);
    if (position == n)
        standOn(nullptr, true);
    else
        standOn(list()->nodeAt(position), false);
}

int Zt_DLListCursor::position() const
{
    if (!m_node || m_node->deleted)
        ZtFatalOn(stdout, "Zt_DLListCursor::position(): cursor is not on a live node.");
    // Counts the live nodes in front, so the cost grows with the position: with A, a deleted B and
    // C, standing on C gives 1.
    int pos = 0;
    for (ZtDLListNode* n = ZtDoubleLinkedList::liveBefore(m_node->prev); n;
         n = ZtDoubleLinkedList::liveBefore(n->prev))
        ++pos;
    return pos;
}

bool Zt_DLListCursor::operator==(const Zt_DLListCursor& other) const
{
    // Being past the end is compared before the node, since both cursors without a node have a
    // null m_node. Past the end and before the start therefore differ.
    if (m_atEnd || other.m_atEnd)
        return m_atEnd && other.m_atEnd;
    return m_node == other.m_node;
}

// ---------------------------------------------------------------- ZtDLListReadCursor

ZtDLListReadCursor::ZtDLListReadCursor(const ZtDoubleLinkedList& list) : m_list(&list)
{
    start();
}

ZtDLListReadCursor::ZtDLListReadCursor(const ZtDLListReadCursor& other) : Zt_DLListCursor(other), m_list(other.m_list) {}

ZtDLListReadCursor& ZtDLListReadCursor::operator=(const ZtDLListReadCursor& other)
{
    // Assigning a cursor to itself would otherwise lose its node in the first standOn.
    if (this != &other) {
        // Release the old node in the old list before taking the other cursor's list.
        standOn(nullptr, false);
        m_list = other.m_list;
        standOn(other.m_node, other.m_atEnd);
    }
    return *this;
}

ZtDLListReadCursor::~ZtDLListReadCursor()
{
    // Must happen here, while freeNode still resolves to this class and m_list is valid.
    if (m_node)
        release(m_node);
    m_node = nullptr;
}

void ZtDLListReadCursor::freeNode(ZtDLListNode* node)
{
    // A read cursor may not move the list's ends: a deleted head or tail stays linked.
    if (node == m_list->m_head || node == m_list->m_tail)
        return;
    // An inner node has neighbours on both sides, so unlinking it changes their pointers but
    // neither m_head nor m_tail.
    const_cast<ZtDoubleLinkedList*>(m_list)->unlinkAndFree(node);
}

// ---------------------------------------------------------------- ZtDLListCursor

ZtDLListCursor::ZtDLListCursor(ZtDoubleLinkedList& list) : m_list(&list)
{
    start();
}

ZtDLListCursor::ZtDLListCursor(const ZtDLListCursor& other) : Zt_DLListCursor(other), m_list(other.m_list) {}

ZtDLListCursor& ZtDLListCursor::operator=(const ZtDLListCursor& other)
{
    if (this != &other) {
        // The old node has to be released while m_list still names its list, because freeNode
        // unlinks through m_list.
        standOn(nullptr, false);
        m_list = other.m_list;
        standOn(other.m_node, other.m_atEnd);
    }
    return *this;
}

ZtDLListCursor::~ZtDLListCursor()
{
    if (m_node)
        release(m_node);
    m_node = nullptr;
}

void ZtDLListCursor::freeNode(ZtDLListNode* node)
{
    // Holding a modifiable list, this cursor may free a node at either end too.
    m_list->unlinkAndFree(node);
}

void* ZtDLListCursor::remove()
{
    void* element = data();
    // The node is not freed here, as this cursor still stands on it; next() or previous() can go
    // on from it, and leaving it triggers the freeing.
    m_node->deleted = true;
    --m_list->m_count;
    return element;
}

void ZtDLListCursor::setData(void* element)
{
    if (!m_node)
        ZtFatalOn(stdout, "ZtDLListCursor::setData(void*): cursor is on no node.");
    m_node->data = element;
}

ZtDLListNode* ZtDLListCursor::insertBefore(void* element)
{
    if (!m_node)
        return m_atEnd ? m_list->append(element) : m_list->prepend(element);
    ZtDLListNode* node = ZtDoubleLinkedList::newNode(element);
    // The current node may be deleted; being still linked, it marks the right place between its
    // live neighbours.
    m_list->linkBefore(node, m_node);
    ++m_list->m_count;
    return node;
}

ZtDLListNode* ZtDLListCursor::insertAfter(void* element)
{
    if (!m_node)
        return m_list->prepend(element);
    ZtDLListNode* node = ZtDoubleLinkedList::newNode(element);
    m_list->linkAfter(node, m_node);
    ++m_list->m_count;
    return node;
}
