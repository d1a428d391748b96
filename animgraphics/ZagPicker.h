// The process's picker, as far as the body walk consults it: whether picking is in
// progress and the registration of a drawn body. Picking is in progress exactly while a
// selection buffer is held; nothing here starts picking, so it is never in progress yet.
#ifndef ZAGPICKER_H
#define ZAGPICKER_H

class ZagBody;

class ZagPicker
{
public:
    static bool inProgress() { return selectBuffer != nullptr; }
    // Registers the body drawn while picking and answers the name it loads.
    static int addBody(ZagBody* body);

    static int* selectBuffer;   // null while idle
    static int entryCount;      // bodies registered so far; never set back
};

#endif
