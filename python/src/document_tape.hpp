#pragma once
// The document's members recorded by one thread while another, holding the
// GIL, makes the Python objects of those recorded so far (DictWriter): the
// formatting of the members (messages, lines, events, margins) needs no GIL,
// so it runs beside the making of the objects instead of before each.
//
// TapeWriter has JsonWriter's calls and records each as an entry of a tape in
// blocks that never move; it publishes how far the entries are complete after
// each container closed. replay() hands the entries to a DictWriter as they
// are published. The recording ends early, with Stopped, when the tape is
// told to stop (the reader failed).

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "document_dict.hpp"
#include "parallel/worker_pool.hpp"
#include "report/json_writer.hpp"

namespace vestra::python {

class Tape {
 public:
  enum Op : std::uint8_t {
    kBeginObject,
    kEndObject,
    kBeginArray,
    kEndArray,
    kKey,       // hash, size, bytes
    kLongKey,   // size, bytes
    kNull,
    kFalse,
    kTrue,
    kInt,       // long long
    kUnsigned,  // unsigned long long
    kReal,      // double
    kText,      // hash, size, bytes
    kLongText,  // size, bytes
    kNextBlock,
  };

  struct Stopped {};

  // The bytes of entries complete, over every block.
  std::atomic<std::size_t> published{0};
  std::atomic<bool> done{false};   // nothing more will be published
  std::atomic<bool> stop{false};   // the reader asks the writer to stop
  std::exception_ptr failure;      // what ended the recording, read once done

  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    Block* next = nullptr;
  };
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;

  Tape() { blocks_.push_back(new_block(kBlockBytes)); }
  ~Tape() {
    for (Block* b : blocks_) delete b;
  }
  Tape(const Tape&) = delete;
  Tape& operator=(const Tape&) = delete;

  Block* first() const { return blocks_.front(); }

  // Room for an entry of n bytes at the end of the last block, a new block
  // begun when it has none: the entry's first byte.
  char* room(std::size_t n) {
    Block* b = blocks_.back();
    if (used_ + n + 1 > b->size) {
      b->bytes[used_] = kNextBlock;
      written_ += b->size - used_;  // the rest of the block counts as read past
      Block* next = new_block(n + 1 > kBlockBytes ? n + 1 : kBlockBytes);
      blocks_.push_back(next);
      b->next = next;
      used_ = 0;
      b = next;
    }
    char* at = b->bytes.get() + used_;
    used_ += n;
    written_ += n;
    return at;
  }
  void publish() { published.store(written_, std::memory_order_release); }

 private:
  static Block* new_block(std::size_t size) {
    auto* b = new Block;
    b->bytes.reset(new char[size]);  // NOLINT: written before it is read
    b->size = size;
    return b;
  }

  std::vector<Block*> blocks_;
  std::size_t used_ = 0;     // in the last block
  std::size_t written_ = 0;  // over every block
};

class TapeWriter : public report::JsonComposites<TapeWriter> {
 public:
  using report::JsonComposites<TapeWriter>::value;

  explicit TapeWriter(Tape& tape) : tape_(tape) {}

  void begin_object() { op(Tape::kBeginObject); }
  void end_object() { closed(Tape::kEndObject); }
  void begin_array() { op(Tape::kBeginArray); }
  void end_array() { closed(Tape::kEndArray); }
  void key(std::string_view name) { text(name, Tape::kKey, Tape::kLongKey); }
  void null() { op(Tape::kNull); }
  void value(bool b) { op(b ? Tape::kTrue : Tape::kFalse); }
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) void value(T n) {
    if constexpr (std::is_signed_v<T>) {
      fixed(Tape::kInt, static_cast<long long>(n));
    } else {
      fixed(Tape::kUnsigned, static_cast<unsigned long long>(n));
    }
  }
  void value(double x) { fixed(Tape::kReal, x); }
  void value(std::string_view s) { text(s, Tape::kText, Tape::kLongText); }

 private:
  void op(Tape::Op o) { *tape_.room(1) = static_cast<char>(o); }
  void closed(Tape::Op o) {
    op(o);
    tape_.publish();
    if (tape_.stop.load(std::memory_order_relaxed)) throw Tape::Stopped{};
  }
  template <typename T>
  void fixed(Tape::Op o, T x) {
    char* at = tape_.room(1 + sizeof x);
    *at = static_cast<char>(o);
    std::memcpy(at + 1, &x, sizeof x);
  }
  void text(std::string_view s, Tape::Op short_op, Tape::Op long_op) {
    const std::size_t n = s.size();
    if (n <= dict_detail::kSharedText) {
      const std::size_t hash = dict_detail::text_hash(s);
      char* at = tape_.room(1 + sizeof hash + 1 + n);
      *at = static_cast<char>(short_op);
      std::memcpy(at + 1, &hash, sizeof hash);
      at[1 + sizeof hash] = static_cast<char>(n);
      std::memcpy(at + 2 + sizeof hash, s.data(), n);
      return;
    }
    char* at = tape_.room(1 + sizeof n + n);
    *at = static_cast<char>(long_op);
    std::memcpy(at + 1, &n, sizeof n);
    std::memcpy(at + 1 + sizeof n, s.data(), n);
  }

  Tape& tape_;
};

// Hands every entry of the tape to w as it is published, until the writer is
// done; returns false if the writer failed (tape.failure).
inline bool replay(Tape& tape, DictWriter& w) {
  const Tape::Block* block = tape.first();
  std::size_t at = 0;    // in block
  std::size_t read = 0;  // over every block
  for (;;) {
    std::size_t end = tape.published.load(std::memory_order_acquire);
    if (read == end) {
      if (tape.done.load(std::memory_order_acquire)) {
        end = tape.published.load(std::memory_order_acquire);
        if (read == end) return tape.failure == nullptr;
      } else {
        std::this_thread::yield();
        continue;
      }
    }
    while (read < end) {
      const char* p = block->bytes.get() + at;
      std::size_t n = 1;
      switch (static_cast<Tape::Op>(*p)) {
        case Tape::kBeginObject: w.begin_object(); break;
        case Tape::kEndObject: w.end_object(); break;
        case Tape::kBeginArray: w.begin_array(); break;
        case Tape::kEndArray: w.end_array(); break;
        case Tape::kNull: w.null(); break;
        case Tape::kFalse: w.value(false); break;
        case Tape::kTrue: w.value(true); break;
        case Tape::kInt: {
          long long x;
          std::memcpy(&x, p + 1, sizeof x);
          w.value(x);
          n += sizeof x;
          break;
        }
        case Tape::kUnsigned: {
          unsigned long long x;
          std::memcpy(&x, p + 1, sizeof x);
          w.value(x);
          n += sizeof x;
          break;
        }
        case Tape::kReal: {
          double x;
          std::memcpy(&x, p + 1, sizeof x);
          w.value(x);
          n += sizeof x;
          break;
        }
        case Tape::kKey:
        case Tape::kText: {
          std::size_t hash;
          std::memcpy(&hash, p + 1, sizeof hash);
          const auto size = static_cast<unsigned char>(p[1 + sizeof hash]);
          const std::string_view s(p + 2 + sizeof hash, size);
          if (*p == Tape::kKey) {
            w.key(s, hash);
          } else {
            w.short_text(s, hash);
          }
          n += sizeof hash + 1 + size;
          break;
        }
        case Tape::kLongKey:
        case Tape::kLongText: {
          std::size_t size;
          std::memcpy(&size, p + 1, sizeof size);
          const std::string_view s(p + 1 + sizeof size, size);
          if (*p == Tape::kLongKey) {
            w.key(s);
          } else {
            w.value(s);
          }
          n += sizeof size + size;
          break;
        }
        case Tape::kNextBlock:
          n = block->size - at;
          block = block->next;
          at = 0;
          read += n;
          continue;
      }
      at += n;
      read += n;
    }
  }
}

// The objects of the members write(w) writes, recorded on one of the pool's
// threads while the calling thread, which holds the GIL, makes them; made on
// the calling thread alone when the pool has no thread free.
template <typename Write>
pybind11::object dict_beside(parallel::WorkerPool* pool, const Write& write) {
  DictWriter w;
  if (pool == nullptr || pool->size() < 1) {
    write(w);
    return w.take();
  }
  Tape tape;
  const bool started = pool->start(1, [&] {
    try {
      TapeWriter t(tape);
      write(t);
      tape.publish();
    } catch (const Tape::Stopped&) {
      tape.failure = std::make_exception_ptr(Tape::Stopped{});
    } catch (...) {
      tape.failure = std::current_exception();
    }
    tape.done.store(true, std::memory_order_release);
  });
  if (!started) {
    write(w);
    return w.take();
  }
  bool recorded = false;
  try {
    recorded = replay(tape, w);
  } catch (...) {
    tape.stop.store(true, std::memory_order_relaxed);
    pool->wait();
    throw;
  }
  pool->wait();
  if (!recorded) std::rethrow_exception(tape.failure);
  return w.take();
}

}  // namespace vestra::python
