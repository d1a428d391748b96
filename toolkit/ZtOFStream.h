// The toolkit's output file stream, base of the compressing output stream.
#ifndef ZTOFSTREAM_H
#define ZTOFSTREAM_H

#include <fstream>

class ZtOFStream : public std::ofstream
{
public:
    using std::ofstream::ofstream;
    ZtOFStream() = default;
    ~ZtOFStream() override;   // closes the file
};

#endif
