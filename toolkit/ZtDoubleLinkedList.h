#ifndef ZTDOUBLELINKEDLIST_H
#define ZTDOUBLELINKEDLIST_H

// A doubly linked list of untyped element pointers, walked through cursors.
//
// A node that a cursor stands on is never freed under it: removing its element only marks
// the node deleted, and the last cursor that leaves it frees it. Every walk skips deleted
// nodes. The list owns its nodes, never the elements.

#include <cstdint>
#include <ostream>

class Zt_DLListCursor;
class ZtDLListCursor;
class ZtDLListReadCursor;

struct ZtDLListNode {
    void* data;           // the element (not owned)
    bool deleted;         // removed while a cursor held the node
    int32_t cursors;      // cursors standing on the node
    ZtDLListNode* next;   // toward the tail, null at the tail
    ZtDLListNode* prev;   // toward the head, null at the head
};

class ZtDoubleLinkedList {
public:
    ZtDoubleLinkedList();
    // Frees every node (live or deleted), not the elements. No cursor may remain on the list.
    ~ZtDoubleLinkedList();

    // Nodes are owned by exactly one list: a list is not copied.
    ZtDoubleLinkedList(const ZtDoubleLinkedList&) = delete;
    ZtDoubleLinkedList& operator=(const ZtDoubleLinkedList&) = delete;

    // New live node at the head / tail; returns it.
    ZtDLListNode* prepend(void* data);
    ZtDLListNode* append(void* data);
    // Appends every live element of another list in order (a list appended to itself doubles once).
    void append(const ZtDoubleLinkedList& other);

    // Returns the node's element and lowers the count. A node held by a cursor is only marked
    // deleted; any other node is unlinked and freed. Removing an already deleted node aborts.
    void* remove(ZtDLListNode* node);
    // Removes and returns the element at a live position (0 .. count - 1); aborts otherwise.
    void* remove(int position);

    // The last live node, or null.
    ZtDLListNode* lastNode() const;
    // The live node at a position (0 is the first), or null.
    ZtDLListNode* nodeAt(int position) const;
    // The element at a live position; when there is none prints
    // "ZtDoubleLinkedList::operator [] (int) : element %d not found!" on standard output
    // and returns null.
    void* operator[](int position) const;

    // Exchanges the elements of the nodes of two cursors; nothing when both stand on the same
    // node; a cursor on a deleted node (or on no node) aborts as Zt_DLListCursor::data does.
    void swapData(Zt_DLListCursor& a, Zt_DLListCursor& b);

    // Number of live elements.
    int count() const { return m_count; }

private:
    friend class Zt_DLListCursor;
    friend class ZtDLListCursor;
    friend class ZtDLListReadCursor;
    friend std::ostream& operator<<(std::ostream&, const ZtDoubleLinkedList&);

    static ZtDLListNode* newNode(void* data);
    static ZtDLListNode* liveFrom(ZtDLListNode* node);     // first live node at or after node
    static ZtDLListNode* liveBefore(ZtDLListNode* node);   // first live node at or before node
    void linkBefore(ZtDLListNode* node, ZtDLListNode* at);  // at null: append
    void linkAfter(ZtDLListNode* node, ZtDLListNode* at);   // at null: prepend
    void unlinkAndFree(ZtDLListNode* node);
    void dropLooseEnds();  // frees deleted, unheld nodes left linked at the head or tail

    ZtDLListNode* m_head;
    ZtDLListNode* m_tail;
    int32_t m_count;
};

// "[", then each live element pointer on its own line indented by three blanks, then "]";
// an empty list prints "Empty" between the brackets. Flushes after each line feed.
std::ostream& operator<<(std::ostream& os, const ZtDoubleLinkedList& list);

// The cursor of a list. States: on a node; past the end (no node, atEnd); before the start
// (no node, not atEnd), from which next moves to the first live element.
// A cursor must be destroyed before its list.
class Zt_DLListCursor {
public:
    virtual ~Zt_DLListCursor();
    virtual const ZtDoubleLinkedList* list() const = 0;
    // Unlinks and frees a deleted node that no cursor holds any more.
    virtual void freeNode(ZtDLListNode* node) = 0;

    void holdNode(ZtDLListNode* node);
    // One cursor less on the node; a deleted node left by its last cursor is freed.
    void release(ZtDLListNode* node);

    // The element of the current node. A deleted node prints
    // "Zt_DLListCursor::data(): retrieving data from deleted node." on standard output and
    // aborts; a cursor on no node aborts too.
    void* data() const;

    void next();
    ZtDLListNode* previousNode() const;
    void previous();
    ZtDLListNode* toFirst();
    void toLast();
    // 0 .. count - 1 stands on that live node, count puts the cursor past the end; any other
    // position aborts.
    void goTo(int position);
    // Position of the current node among the live nodes; aborts when not on a live node.
    int position() const;

    bool operator==(const Zt_DLListCursor& other) const;
    bool operator!=(const Zt_DLListCursor& other) const { return !(*this == other); }

    ZtDLListNode* node() const { return m_node; }
    bool atEnd() const { return m_atEnd; }

protected:
    Zt_DLListCursor();
    Zt_DLListCursor(const Zt_DLListCursor& other);
    // Moves onto another node (held first, then the old one released).
    void standOn(ZtDLListNode* node, bool atEnd);
    void start();  // first live node, or past the end

    ZtDLListNode* m_node;
    bool m_atEnd;

private:
    Zt_DLListCursor& operator=(const Zt_DLListCursor&) = delete;
};

// Walks a constant list. When it is the last holder of a deleted head or tail node it leaves
// that node linked (skipped by every walk) until the list frees it.
class ZtDLListReadCursor : public Zt_DLListCursor {
public:
    explicit ZtDLListReadCursor(const ZtDoubleLinkedList& list);
    ZtDLListReadCursor(const ZtDLListReadCursor& other);
    ZtDLListReadCursor& operator=(const ZtDLListReadCursor& other);
    ~ZtDLListReadCursor() override;

    const ZtDoubleLinkedList* list() const override { return m_list; }
    void freeNode(ZtDLListNode* node) override;

private:
    const ZtDoubleLinkedList* m_list;
};

// Walks a modifiable list; can remove and insert.
class ZtDLListCursor : public Zt_DLListCursor {
public:
    explicit ZtDLListCursor(ZtDoubleLinkedList& list);
    ZtDLListCursor(const ZtDLListCursor& other);
    ZtDLListCursor& operator=(const ZtDLListCursor& other);
    ~ZtDLListCursor() override;

    ZtDoubleLinkedList* list() const override { return m_list; }
    void freeNode(ZtDLListNode* node) override;

    // Marks the current node deleted, lowers the count and returns the element; the node is
    // freed when the last cursor leaves it. A deleted node (or no node) aborts.
    void* remove();
    // Replaces the element of the current node (aborts on no node).
    void setData(void* data);
    // New node before the current one (past the end: append; before the start: prepend).
    ZtDLListNode* insertBefore(void* data);
    // New node after the current one (on no node: prepend).
    ZtDLListNode* insertAfter(void* data);

private:
    ZtDoubleLinkedList* m_list;
};

#endif
