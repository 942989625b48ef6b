// The store's run-length packer. A file is cut into blocks of 65533 bytes so that every
// block length, block header and table offset fits 16 bits. Each block takes one of two
// forms, chosen by whether some byte value is missing from it:
//   escape form (header < 256): the header is a byte value that does not occur in the
//     block; it introduces a run "escape, value, count".
//   table form (header >= 256): the body keeps "value, count" pairs in place and the
//     header points at a table of the offsets of their counts, appended after the body.
// A count is N-1 for a run of N bytes: one byte when it is at most 255, otherwise a 0
// byte followed by the count as 16 bits. All integers are little-endian.
//
// Packing is deterministic: the same bytes always give the same packed bytes, so another
// packer that follows these rules produces identical output.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace FSSFPack {

// Input bytes per block; keeps a packed block (input + 2 header bytes) within 16 bits.
inline constexpr qsizetype BlockSize = 65533;

// Packs one block of 1 to BlockSize bytes (header and body, without the block length).
QByteArray PackBlock(QByteArrayView block);

// Unpacks one packed block and appends its bytes to output. Throws qm::Error when the
// block is damaged or would append more than maxOutput bytes; output may then hold a
// partial result.
void UnpackBlock(QByteArrayView packedBlock, QByteArray& output, qsizetype maxOutput = BlockSize);
QByteArray UnpackBlock(QByteArrayView packedBlock);

// The "packed data" of a stored-file record: the 32-bit unpacked size followed by the
// blocks, each preceded by its 16-bit length. An empty file packs to the size 0 alone.
QByteArray PackData(QByteArrayView data);

// Unpacks "packed data". Throws qm::Error when it is damaged: lengths past its end, a
// stated size that its blocks cannot hold, blocks that unpack to more or fewer bytes
// than stated.
QByteArray UnpackData(QByteArrayView packed);

} // namespace FSSFPack
