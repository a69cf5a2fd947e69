#include "scanner/blocks.h"

#include <algorithm>
#include <cstring>

namespace zevro {

BlockReader::BlockReader(ReadableFile& file, uint64_t start, size_t piece_size)
    : file_(file),
      piece_size_(std::max<size_t>(piece_size, 1)),
      // As written, each read starts 200 bytes back, once past them.
      next_(start > BlockOverlap ? start - BlockOverlap : start),
      held_(next_) {
  Allocate(std::min(piece_size_, kFirstPieceSize));
}

void BlockReader::Allocate(size_t read_size) {
  read_size_ = read_size;
  capacity_ = BlockSize + read_size_;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity_ + kBlockPadding]);
  if (bytes_ > 0) std::memcpy(buffer.get(), buffer_.get(), bytes_);
  // Zeros behind the capacity, where no read ever writes; the rest is only
  // looked at once it is read.
  std::memset(buffer.get() + capacity_, 0, kBlockPadding);
  buffer_ = std::move(buffer);
}

const Block& BlockReader::Next() {
  const uint64_t base = next_;
  // Used only after a full block: the last one is not followed.
  next_ += BlockSize - BlockOverlap;
  if (!one_by_one_ && !at_end_ && base + BlockSize > held_ + bytes_) FillTo(base);
  if (one_by_one_) {
    ReadOneBlock(base);
    return block_;
  }
  unsigned char* data = buffer_.get() + (base - held_);
  const size_t bytes = static_cast<size_t>(std::min<uint64_t>(BlockSize, held_ + bytes_ - base));
  block_ = {data, base, bytes, false};
  // Only the block that ends the file is followed by zeros.
  if (block_.last()) std::memset(data + bytes, 0, kBlockPadding);
  return block_;
}

void BlockReader::FillTo(uint64_t base) {
  // The bytes this block shares with the one before are kept; the rest is
  // read behind them.
  const size_t keep_from = static_cast<size_t>(base - held_);
  std::memmove(buffer_.get(), buffer_.get() + keep_from, bytes_ - keep_from);
  bytes_ -= keep_from;
  held_ = base;
  while (bytes_ < BlockSize) {
    const size_t want = std::min(read_size_, capacity_ - bytes_);
    const int64_t got = file_.ReadAt(held_ + bytes_, buffer_.get() + bytes_, want);
    if (got < 0) {
      one_by_one_ = true;
      return;
    }
    bytes_ += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < want) {
      at_end_ = true;
      return;
    }
    if (read_size_ < piece_size_) Allocate(std::min(piece_size_, read_size_ * 4));
  }
}

void BlockReader::ReadOneBlock(uint64_t base) {
  const int64_t got = file_.ReadAt(base, buffer_.get(), BlockSize);
  held_ = base;
  bytes_ = 0;  // a block read so is never handed on twice
  block_.data = buffer_.get();
  block_.base = base;
  block_.failed = got < 0;  // a failed read counts as a read of nothing
  block_.bytes = got < 0 ? 0 : static_cast<size_t>(got);
  // What an earlier read left behind the bytes must not be seen.
  if (block_.last()) std::memset(buffer_.get() + block_.bytes, 0, kBlockPadding);
}

}  // namespace zevro
