// The fill of a table of link hooks: a hook its binder left null takes the
// fallback answer.
#pragma once

template <class T>
void FillHook(T& hook, T fallback) {
  if (!hook) hook = fallback;
}
