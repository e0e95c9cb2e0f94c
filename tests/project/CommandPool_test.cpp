// Commands live in slots kept per thread: two live commands must never share memory, whatever
// their sizes, whichever thread made or freed them, and after the threads that held free slots
// have ended.

#include "project/CommandList_Manager_Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// A command of some size with its own bytes after the base's: each live one holds a pattern of
// its number, checked before it is freed.
class TPatterned : public TCustomCommand {
 public:
  virtual ~TPatterned() = default;
  virtual unsigned char* Bytes() = 0;
  virtual const unsigned char* Bytes() const = 0;
  virtual size_t ByteCount() const = 0;
  uint32_t Number = 0;
  void Fill(uint32_t N) {
    Number = N;
    for (size_t i = 0; i < ByteCount(); ++i) Bytes()[i] = static_cast<unsigned char>(N * 31 + i);
  }
  bool Intact() const {
    for (size_t i = 0; i < ByteCount(); ++i)
      if (Bytes()[i] != static_cast<unsigned char>(Number * 31 + i)) return false;
    return true;
  }
};

template <size_t N>
class TSized final : public TPatterned {
 public:
  unsigned char* Bytes() override { return Payload.data(); }
  const unsigned char* Bytes() const override { return Payload.data(); }
  size_t ByteCount() const override { return N; }
  std::array<unsigned char, N> Payload{};
};

// Sizes around the base's, across several slot sizes and past the largest pooled one.
TPatterned* Make(unsigned Kind) {
  switch (Kind % 6) {
    case 0: return new TSized<1>;
    case 1: return new TSized<16>;
    case 2: return new TSized<40>;
    case 3: return new TSized<200>;
    case 4: return new TSized<700>;
    default: return new TSized<2000>;
  }
}

struct TLive {
  std::vector<TPatterned*> Commands;
  int Broken = 0;
  void Add(TPatterned* C, uint32_t N) {
    C->Fill(N);
    Commands.push_back(C);
  }
  void Free(size_t I) {
    if (!Commands[I]->Intact()) ++Broken;
    delete Commands[I];
    Commands[I] = Commands.back();
    Commands.pop_back();
  }
  ~TLive() {
    while (!Commands.empty()) Free(Commands.size() - 1);
  }
};

TEST(CommandPool, LiveCommandsNeverShareMemoryAcrossThreadsAndThreadEnds) {
  // Threads make and free commands of mixed sizes; some they hand to the next thread to free,
  // and every thread ends holding free slots, which later commands take.
  constexpr int kThreads = 4;
  constexpr int kSteps = 20000;
  std::mutex handLock;
  std::vector<TPatterned*> handed;
  int brokenHanded = 0;
  std::vector<std::thread> threads;
  std::array<int, kThreads> broken{};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 rng(unsigned(t) + 1);
      TLive live;
      for (int s = 0; s < kSteps; ++s) {
        const unsigned r = rng();
        if (live.Commands.empty() || r % 3 != 0) {
          live.Add(Make(r >> 8), uint32_t(t * kSteps + s));
        } else if (r % 7 == 0) {
          const std::scoped_lock lock(handLock);
          handed.push_back(live.Commands.back());
          live.Commands.pop_back();
        } else {
          live.Free(size_t(r >> 4) % live.Commands.size());
        }
        if (s % 64 == 0) {
          std::vector<TPatterned*> take;
          {
            const std::scoped_lock lock(handLock);
            take.swap(handed);
          }
          for (TPatterned* c : take) {
            if (!c->Intact()) ++brokenHanded;
            delete c;
          }
        }
      }
      broken[size_t(t)] = live.Broken;
    });
  for (std::thread& t : threads) t.join();
  for (TPatterned* c : handed) {
    if (!c->Intact()) ++brokenHanded;
    delete c;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(broken[size_t(t)], 0) << "thread " << t;
  EXPECT_EQ(brokenHanded, 0);

  // The slots the ended threads left serve this thread: all live at once, none overlapping.
  TLive live;
  for (uint32_t i = 0; i < 30000; ++i) live.Add(Make(i), i);
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  for (TPatterned* c : live.Commands)
    spans.emplace_back(reinterpret_cast<uintptr_t>(c), reinterpret_cast<uintptr_t>(c->Bytes() + c->ByteCount()));
  std::sort(spans.begin(), spans.end());
  int overlaps = 0;
  for (size_t i = 1; i < spans.size(); ++i) overlaps += spans[i].first < spans[i - 1].second;
  EXPECT_EQ(overlaps, 0);
  for (size_t i = live.Commands.size(); i-- > 0;) live.Free(i);
  EXPECT_EQ(live.Broken, 0);
}

}  // namespace
