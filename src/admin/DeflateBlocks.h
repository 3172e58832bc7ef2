#pragma once
// The blocks of a raw deflate stream walked without inflating it: each
// block's header and codes are read and skipped, nothing is written out.
// It tells where the stream's last block begins, so that a piece compressed
// on its own can be made to run on into the next one (its last block no
// longer marked the last), and where the stream ends.
//
// The walk does not prove the stream: a distance reaching back before the
// stream's start is not looked at. What it finds is proved by inflating the
// joined bytes (DeflateSideBySide).

#include <cstddef>

struct DeflateEnd {
    std::size_t lastHeader = 0;  // the bit where the last block's header begins, from the first bit
    std::size_t endBit = 0;      // the bit just after the last block's end
};

// True when `in` (`size` bytes) is one whole raw deflate stream that ends
// within its last byte, with `end` filled; false for anything else (a code
// that does not decode, a block of type 3, a stored block whose length is
// not confirmed, a stream that stops short or runs on past its last block's
// byte). Never reads outside the `size` bytes.
bool FindDeflateEnd(const unsigned char* in, std::size_t size, DeflateEnd& end);
