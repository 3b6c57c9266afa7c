// Tables of hooks that a start-up binds in part: a hook it leaves empty keeps
// the table's default.
#pragma once

template <class T>
void KeepHookOrFallback(T& hook, const T& fallback) {
  if (!hook) hook = fallback;
}
