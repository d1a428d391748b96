// The tagged-block keyword text: value lines "tag: value" and blocks "tag {" ... "}"
// that nest. ZtReadTaggedEntry takes the next entry off a stream; a block's value is its
// raw body, which readers parse again with the same reader over a ZtISStream.
// ZtTaggedBlock holds such text as a tree of nodes addressed by dotted paths.
#ifndef ZTTAGGEDBLOCK_H
#define ZTTAGGEDBLOCK_H

#include <stddef.h>

#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZtTaggedBlockWriter;

// Reads the next entry. Returns true with tag and value set and *isValue (when not null)
// true for a value line, false for a block; the value of a block is its body text.
// Returns false after reporting a malformed entry (or a lack of memory) on the chain.
// At the end of the input it returns true and leaves tag and value untouched: callers
// pass null strings and stop when the stream then reports its end. A last entry without
// a final line feed is delivered; the end is found by the next call.
bool ZtReadTaggedEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool* isValue,
                       ZtStatusChain& status);

// The three outcomes of reading one entry of a block's text.
enum class ZtEntryResult
{
    Entry,      // tag and value set; isValue tells a value line from a block
    End,        // the text holds no more entries
    Malformed   // the message is on the chain
};

// ZtReadTaggedEntry with tag and value reset to null first and the end told apart: the
// one entry reader every section reader loops on ("while (next == Entry)").
ZtEntryResult ZtNextEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool& isValue,
                          ZtStatusChain& status);
ZtEntryResult ZtNextEntry(std::istream& in, ZtStr& tag, ZtStr& value, bool& isValue);  // global chain

// A stream over a block value ZtReadTaggedEntry has just returned (the same text, not a
// copy): while the scope lives, the entry reader finds where that text's nested blocks end
// from what it noted when it gathered the outermost body, instead of scanning each body
// again at every level. Other texts read as before.
class ZtShapedTextScope
{
public:
    ZtShapedTextScope(const std::streambuf* buf, const char* text);
    ~ZtShapedTextScope();

private:
    ZtShapedTextScope(const ZtShapedTextScope&) = delete;
    ZtShapedTextScope& operator=(const ZtShapedTextScope&) = delete;

    const std::streambuf* buf_;
    bool taken_;
};

// For tests and the differential fuzz target: false reads every body by scanning it at
// every level, as the reader did before shapes.
void ZtSetBlockShapesEnabled(bool enabled);

// Scans a block body held in memory (starting at its first body line) by the same rules,
// without copying. Success: the position of the closing '}' and the position just after
// the closing line's line break (the text's end when it has none). Failure: two equal
// positions and the error on the chain.
std::pair<char*, char*> ZtFindBlockEnd(char* body, const ZtStr& tag, ZtStatusChain& status);

// The entry reader's errors for a line with neither ':' nor '{' after its tag, and for a
// block whose closing '}' never came.
void ZtReportMissingTagSeparator(const ZtStr& line, ZtStatusChain& status);
void ZtReportUnclosedBlock(const ZtStr& tag, ZtStatusChain& status);

// A character collector in linked chunks of 1024 characters.
class ZtCharQueue
{
public:
    enum { ChunkSize = 1024 };

    ZtCharQueue();      // one empty chunk (none when memory is short: see isValid)
    ~ZtCharQueue();     // releases

    bool isValid() const { return first_ != nullptr; }
    // False when a new chunk cannot be had (the characters pushed so far stay).
    bool push(char c);
    bool push(const char* text, size_t count);
    size_t size() const;
    void copyTo(char* out) const;   // size() characters, in order, no terminator
    void release();                 // frees every chunk; the queue is then invalid

private:
    struct Chunk
    {
        char chars[ChunkSize];
        Chunk* next;
    };

    bool newChunk();

    ZtCharQueue(const ZtCharQueue&) = delete;
    ZtCharQueue& operator=(const ZtCharQueue&) = delete;

    char* write_;
    char* chunkEnd_;
    Chunk* first_;
    Chunk* last_;
};

// Splits a path component into its name and zero-based occurrence: trailing digits of a
// non-zero value (that fits an int) are a one-based occurrence; otherwise the whole
// component is the name and the occurrence is 0.
ZtStr ZtTaggedPathComponent(const ZtStr& component, int* occurrence);
// The text before the last '.'; empty when there is none or it is the first character.
ZtStr ZtTaggedPathParent(const ZtStr& path);

// A node of tagged data: a value node (name and value) or a block node (name, null value,
// children in file order; names may repeat). A root has a null name. Nodes are values:
// copying copies the subtree. Pointers to nodes returned by the operations below stay
// valid until the children of their parent change. A node of many children finds them by
// name through an index of its own, so that a long list of entries reads in linear time.
//
// Paths are dotted ("PASS2.NAME"): empty components are skipped; see
// ZtTaggedPathComponent for occurrence numbers.
class ZtTaggedBlock
{
public:
    enum { CheckWord = 0x1122eeff };
    // The deepest block nesting that read() takes; a deeper block is reported and skipped.
    enum { MaxReadDepth = 100 };

    ZtTaggedBlock();
    explicit ZtTaggedBlock(const ZtStr& name);
    ZtTaggedBlock(const ZtTaggedBlock& other);
    ZtTaggedBlock(ZtTaggedBlock&& other) noexcept;
    ZtTaggedBlock& operator=(const ZtTaggedBlock& other);
    ZtTaggedBlock& operator=(ZtTaggedBlock&& other) noexcept;
    ~ZtTaggedBlock();

    bool isValid() const { return check_.isValid(); }

    const ZtStr& name() const { return name_; }
    void setName(const ZtStr& name);
    const ZtStr& value() const { return value_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    ZtTaggedBlock* child(int i) { return &children_[i]; }
    const ZtTaggedBlock* child(int i) const { return &children_[i]; }
    const std::vector<ZtTaggedBlock>& children() const { return children_; }

    void clear();   // value null, no children; the name stays

    bool operator==(const ZtTaggedBlock& other) const;
    bool operator!=(const ZtTaggedBlock& other) const { return !(*this == other); }

    ZtTaggedBlock* find(const ZtStr& path);
    const ZtTaggedBlock* find(const ZtStr& path) const;
    // find, creating what is missing (as many children of a name as the occurrence needs).
    // Null, with an error in the global chain, when the path would need more than
    // kMaxCreatedOccurrences new nodes in all or a new node more than MaxReadDepth levels
    // below this one, so that a short file of such paths cannot build a huge tree.
    static const int kMaxCreatedOccurrences = 1000;
    ZtTaggedBlock* ensure(const ZtStr& path);
    // A new node named by the last component (taken whole), appended under the node at the
    // path's parent (created when missing; this node when the path has no parent).
    ZtTaggedBlock* add(const ZtStr& path);
    // Children named by the last component (taken whole) under the node at the parent path.
    int count(const ZtStr& path) const;

    // A non-empty value is stored (children removed); an empty or null one removes the
    // node and every ancestor it leaves empty. A value equal to the node's own changes
    // nothing.
    void setValue(const ZtStr& path, const ZtStr& value);
    void setValueFormat(const ZtStr& path, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // The other's children (a block) or its value (as setValue).
    void setBlock(const ZtStr& path, const ZtTaggedBlock& other);
    // Removes the node at the path; a parent other than this node left without children
    // is removed in turn, upwards.
    void remove(const ZtStr& path);
    // Removes the child at that address and nulls the pointer; other addresses change nothing.
    void removeChild(ZtTaggedBlock*& child);

    // Appends the entries of the stream; errors go to the global status chain. An error
    // inside a nested block ends that block's read only. A block nested deeper than
    // MaxReadDepth is reported and skipped.
    void read(std::istream& in);

    // The children, indented by two blanks times half the indentation's length.
    void write(std::ostream& out, const ZtStr* indentation) const;
    // This node itself, indented the same way.
    void writeSelf(std::ostream& out, const ZtStr* indentation) const;
    void writeTo(ZtTaggedBlockWriter& writer) const;
    void writeChildrenTo(ZtTaggedBlockWriter& writer) const;

private:
    struct ChildIndex;
    // Children this many or more are found through the index.
    enum { IndexedChildren = 16 };

    ZtTaggedBlock* findChild(const ZtStr& name, int occurrence);
    int countChildren(const ZtStr& name) const;
    // The index of the children, built when they are many; null when they are few.
    const ChildIndex* childIndex() const;
    void appendChild(ZtTaggedBlock&& child);
    void eraseChild(size_t position);
    void childrenReplaced();
    void readLevel(std::istream& in, int depth);

    ZtCheckWord<CheckWord, unsigned> check_;
    ZtStr name_;
    ZtStr value_;
    std::vector<ZtTaggedBlock> children_;
    mutable std::unique_ptr<ChildIndex> index_;
};

#endif
