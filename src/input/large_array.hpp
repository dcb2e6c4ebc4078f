#pragma once
// Storage for the readers' large arrays (the values of a solution file, the
// catalogue's rows): an allocator that places an array of 1 MiB or more on
// whole 2 MiB pages aligned to them and asks the system for transparent huge
// pages there (madvise). Touching such an array for the first time then costs
// one page fault per 2 MiB instead of one per 4 KiB. Where the system offers
// no huge pages (another system, or transparent huge pages turned off) the
// request changes nothing and the array lives on ordinary pages; smaller
// arrays come from operator new as usual.

#include <cstddef>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdint>
#endif

namespace vestra::input {

namespace large_array {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kThreshold = std::size_t{1} << 20;

inline std::size_t mapped_bytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

inline void* allocate(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kThreshold) {
    const std::size_t length = mapped_bytes(bytes);
    // Map a huge page more than needed, then give back what lies before the
    // first huge-page boundary and after the array's last huge page.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned != start) munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + length;
    const std::uintptr_t end = start + length + kHugePage;
    if (end != tail) munmap(reinterpret_cast<void*>(tail), end - tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages nothing changes
    return p;
  }
#endif
  return ::operator new(bytes);
}

inline void deallocate(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kThreshold) {
    munmap(p, mapped_bytes(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace large_array

// A reader's block: mapped on its own pages from the system when it is large
// and given back when it goes, so that blocks of threads that come and go
// neither stay in the allocator's arenas nor move its thresholds. Its bytes
// are left uninitialised (pages never written are never touched).
class ReadBuffer {
 public:
  explicit ReadBuffer(std::size_t bytes) : bytes_(bytes) {
#if defined(__linux__)
    if (bytes_ >= kMappedBytes) {
      void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      data_ = static_cast<char*>(p);
      return;
    }
#endif
    data_ = new char[bytes_];
  }
  ~ReadBuffer() {
#if defined(__linux__)
    if (bytes_ >= kMappedBytes) {
      munmap(data_, bytes_);
      return;
    }
#endif
    delete[] data_;
  }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  char* get() const { return data_; }

 private:
  static constexpr std::size_t kMappedBytes = std::size_t{64} << 10;
  std::size_t bytes_;
  char* data_;
};

template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(large_array::allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) { large_array::deallocate(p, n * sizeof(T)); }
  // An element made without a value is left uninitialised (resize of an array
  // that is about to be written whole touches no page twice).
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const {
    return true;
  }
};

}  // namespace vestra::input
