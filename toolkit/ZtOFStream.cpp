/*
 * Closes the file, if still open, before the std::ofstream part is destroyed.
 */
#include "ZtOFStream.h"

ZtOFStream::~ZtOFStream()
{
    if (is_open())
        close();
}
