#pragma once
// TRenderingLock: holds the renderer's Rendering lock for a scope (or, moved, for a span such as
// an extra window's Prepare .. Present) and gives it back on every way out, a throw included.
// The lock is the renderer's own thread-owned mutex: the guard is released on the thread that
// took it.

#include <cstdint>

class TQMT_D3D_Renderer;

class TRenderingLock {
 public:
  // Holds nothing and tests false (a moved-from guard, a member not yet taken).
  TRenderingLock() = default;
  // Waits up to TimeOut ms. Over no renderer there is nothing to exclude: it holds nothing and
  // tests true, as every caller treats "no renderer" as "go on".
  TRenderingLock(TQMT_D3D_Renderer* Renderer, uint32_t TimeOut);
  ~TRenderingLock() { Release(); }
  TRenderingLock(const TRenderingLock&) = delete;
  TRenderingLock& operator=(const TRenderingLock&) = delete;
  TRenderingLock(TRenderingLock&& Other) noexcept;
  TRenderingLock& operator=(TRenderingLock&& Other) noexcept;

  // True when the caller may go on: the lock is held, or there was no renderer to hold it of.
  explicit operator bool() const { return FHeld || FNoRenderer; }
  // The lock itself is held (false over no renderer).
  bool Held() const { return FHeld; }
  // Gives it back early; later calls do nothing.
  void Release();

 private:
  TQMT_D3D_Renderer* FRenderer = nullptr;
  bool FHeld = false;
  bool FNoRenderer = false;
};
