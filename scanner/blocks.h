// The blocks in which the scan reads the cache index. As written, one
// buffer of BlockSize bytes is read at a time, each block starting
// BlockOverlap bytes before the end of the one before it, until a read
// returns fewer than BlockSize bytes. The file is read here in large
// pieces instead, and the same blocks are found in them by arithmetic: the
// block after a full one begins BlockSize - BlockOverlap bytes after it, so
// block k begins at first + k * (BlockSize - BlockOverlap), and its text is
// cut at its own end, never at the end of a piece. A block is handed on
// once all of its BlockSize bytes are in. A read that ends short has found
// the end of the file: each block from there has the bytes that its written
// read gives, up to that end. A read that fails falls back to the written
// reads of one block each from the first block not yet whole, so the scan
// sees the failure at the same block as the written reads.
#ifndef ZEVRO_SCANNER_BLOCKS_H_
#define ZEVRO_SCANNER_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/env.h"

namespace zevro {

// The block buffer, and the bytes that consecutive blocks share.
inline constexpr size_t BlockSize = 43100;
inline constexpr size_t BlockOverlap = 200;
// Bytes asked for by one large read. The first read asks for
// kFirstPieceSize, and each read that gets all it asked for makes the next
// one four times as large, up to the piece size, so that a small file
// needs no large buffer.
inline constexpr size_t kPieceSize = 1 << 20;
inline constexpr size_t kFirstPieceSize = 64 << 10;
// Zero bytes kept behind the bytes of the block that ends the file, so that
// a test that reaches beyond them fails and wide loads stay in the buffer.
inline constexpr size_t kBlockPadding = 64;

struct Block {
  const unsigned char* data = nullptr;  // `bytes` bytes, then at least kBlockPadding readable
  uint64_t base = 0;                    // 0-based file offset of the first byte
  size_t bytes = 0;                     // as the written read of the block returns them
  bool failed = false;                  // the read failed (counts as a read of nothing)
  // The last block: the read returned fewer than BlockSize bytes. Only the
  // last block is followed by zero bytes.
  bool last() const { return bytes < BlockSize; }
  // The offsets examined, [0, limit): a full block leaves its last
  // BlockOverlap bytes to the next one; the last is examined to its end.
  size_t limit() const { return last() ? bytes : bytes - BlockOverlap; }
};

class BlockReader {
 public:
  // Reads `file` from the 0-based offset `start` in pieces of `piece_size`
  // bytes (any size from 1 on).
  BlockReader(ReadableFile& file, uint64_t start, size_t piece_size = kPieceSize);

  // The next block, valid until the next call. Not called after the last.
  const Block& Next();

 private:
  // Reads more of the file behind the buffer's bytes until the block at
  // `base` is whole or the end of the file is found; a read that fails
  // turns to one_by_one_.
  void FillTo(uint64_t base);
  // A buffer for reads of `read_size` bytes, holding the bytes held.
  void Allocate(size_t read_size);
  // The written read of the block at `base`, into the buffer's start.
  void ReadOneBlock(uint64_t base);

  ReadableFile& file_;
  size_t piece_size_;
  size_t read_size_ = 0;  // of the next read
  size_t capacity_ = 0;   // BlockSize + read_size_, without the padding behind it
  std::unique_ptr<unsigned char[]> buffer_;
  uint64_t next_;            // the next block's base
  uint64_t held_;            // file offset of buffer_[0]
  size_t bytes_ = 0;         // bytes held from there
  bool at_end_ = false;      // the file ends behind the bytes held
  bool one_by_one_ = false;  // a read failed: the written reads from here on
  Block block_;
};

}  // namespace zevro

#endif  // ZEVRO_SCANNER_BLOCKS_H_
