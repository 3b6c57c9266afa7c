// The library's hooks: a caller's function or, set to null, the built-in one.
#pragma once

// Puts hook (or fallback when it is null) in slot; the hook it replaces.
template <class Hook>
Hook wfzSwapHook(Hook& slot, Hook hook, Hook fallback) {
  Hook old = slot;
  slot = hook ? hook : fallback;
  return old;
}
