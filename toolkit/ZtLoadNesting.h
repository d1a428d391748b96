// Bounds on the files one load reads through includes or imports: no file inside its own
// load, at most 100 levels of nesting below the top-level file and at most 10,000 files in
// all for one top-level load. One object per file kind, shared by its nested loads.
#ifndef ZTLOADNESTING_H
#define ZTLOADNESTING_H

#include <memory>
#include <string>
#include <vector>

#include "ZtStr.h"

class ZtStatusChain;

class ZtLoadNesting
{
public:
    enum { MaxDepth = 100, MaxFiles = 10000 };

    // The kind's three messages, each with one %s: a file inside its own load (the file),
    // nesting too deep and too many files (the file holding the include, or the refused
    // file when the top-level load has no name).
    ZtLoadNesting(const char* cycleMessage, const char* tooDeepMessage, const char* tooManyMessage);

    // Enters the load of path, compared by its resolved form; a null path is a top-level
    // load without a name. The first file entered while none is open starts a new
    // top-level load. False, after the message as an error in status, when the path is
    // being loaded already, would be more than MaxDepth levels below the top-level file or
    // would be file MaxFiles + 1 of the top-level load; nothing is entered then.
    bool enter(const ZtStr& path, ZtStatusChain& status);
    void leave();

    bool isLoading() const { return !open_.empty(); }
    // Whether path, compared by its resolved form, is being loaded now.
    bool isOpen(const ZtStr& path) const;
    int depth() const { return static_cast<int>(open_.size()); }

    // Enters on construction, leaves on destruction when it entered.
    class Scope
    {
    public:
        Scope(ZtLoadNesting& nesting, const ZtStr& path, ZtStatusChain& status)
            : nesting_(nesting), entered_(nesting.enter(path, status))
        {
        }
        ~Scope()
        {
            if (entered_)
                nesting_.leave();
        }
        bool entered() const { return entered_; }

    private:
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ZtLoadNesting& nesting_;
        bool entered_;
    };

    // Enters path as a new top-level load when none is open (see enter); null, entering
    // nothing, while a load is open already.
    std::unique_ptr<Scope> enterTopLevel(const ZtStr& path, ZtStatusChain& status)
    {
        if (isLoading())
            return nullptr;
        return std::unique_ptr<Scope>(new Scope(*this, path, status));
    }

private:
    struct OpenFile
    {
        std::string resolved;   // empty for a top-level load without a name
        ZtStr shown;
    };
    const char* cycleMessage_;
    const char* tooDeepMessage_;
    const char* tooManyMessage_;
    std::vector<OpenFile> open_;
    long files_;   // files entered since the top-level load began
};

#endif
