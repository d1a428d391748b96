#include "ZagPicker.h"

int* ZagPicker::selectBuffer = nullptr;
int ZagPicker::entryCount = 0;

int ZagPicker::addBody(ZagBody*)
{
    return entryCount++;
}
