// The list walker and the draw commands (see GeInterpreter.h). The command
// table itself is in GeCommands.cpp.
#include "platform/ge/GeInterpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/GuestMemory.h"
#include "platform/ge/GePatch.h"

namespace ge {
namespace {

// Vertices per block of a long list: whole points, lines, triangles and sprites.
constexpr uint32_t kVertexBlock = 1536;

// Longest run of one guest area that starts at a valid address.
uint32_t AreaEnd(uint32_t a) {
  // Expects an address already found valid and without the uncached bit: whatever is not in VRAM
  // is taken to be RAM.
  if (a >= guest::kVramBase && a < guest::kVramBase + guest::kVramSize) return guest::kVramBase + guest::kVramSize;
  return guest::kRamBase + guest::RamSize();
}

// At least n elements: the buffers of the draws only grow, since a vector
// shrunk for a short draw clears what it grows by for the next long one.
template <class T>
T* Room(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// Draws up to this many bytes of vertices ask for them before reading them.
constexpr uint64_t kAheadBytes = 16384;

// Asks for the cache lines of [p, p + bytes).
void Ahead(const void* p, size_t bytes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  for (uintptr_t line = at & ~uintptr_t{63}; line < at + bytes; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// The lowest and highest of count indices of isz bytes each.
void IndexRange(const uint8_t* ip, uint32_t count, uint32_t isz, uint32_t& lo, uint32_t& hi) {
  lo = UINT32_MAX, hi = 0;
  // Sixteen bytes of indices a step, then the rest one by one.
  auto range = [&](auto one) {
    using T = decltype(one);
    typedef T Lanes __attribute__((vector_size(16)));
    constexpr uint32_t kStep = 16 / sizeof(T);
    uint32_t i = 0;
    if (count >= kStep) {
      Lanes vlo, vhi;
      std::memcpy(&vlo, ip, 16);
      vhi = vlo;
      for (i = kStep; i + kStep <= count; i += kStep) {
        Lanes x;
        std::memcpy(&x, ip + sizeof(T) * i, 16);
        vlo = x < vlo ? x : vlo;
        vhi = x > vhi ? x : vhi;
      }
      for (uint32_t l = 0; l < kStep; ++l) lo = std::min<uint32_t>(lo, vlo[l]), hi = std::max<uint32_t>(hi, vhi[l]);
    }
    for (; i < count; ++i) {
      T x;
      std::memcpy(&x, ip + sizeof(T) * i, sizeof(T));
      lo = std::min<uint32_t>(lo, x), hi = std::max<uint32_t>(hi, x);
    }
  };
  if (isz == 1)
    range(uint8_t{});
  else
    range(uint16_t{});
}

// By opcode, what a state word marks when its value changes, for the words
// that only store their argument (no handler, not sent again on purpose);
// kNotState for every other word.
constexpr uint32_t kNotState = 1u << 31;
struct StateWords {
  uint32_t dirty[256];
  // The same with 0 for the other words: what a change of each word since
  // the states were last built marks.
  alignas(64) int32_t marks[256];
  StateWords() {
    for (int op = 0; op < 256; ++op) {
      const CommandInfo& ci = Command(static_cast<uint8_t>(op));
      const bool state = ci.name && !ci.handler && !(ci.flags & kResend) && op != kVtype;
      dirty[op] = state ? ci.dirty : kNotState;
      marks[op] = static_cast<int32_t>(state ? ci.dirty : 0);
    }
  }
};
const StateWords& States() {
  static const StateWords kStates;
  return kStates;
}

// The marks of the state words whose value in cmd is not the one in held,
// for the groups of eight words whose bits are set in groups; held brought
// up to cmd there.
uint32_t Changed(const uint32_t* cmd, uint32_t* held, uint32_t groups) {
  const int32_t* marks = States().marks;
  uint32_t changed = 0;
  for (; groups; groups &= groups - 1) {
    const int i = 8 * __builtin_ctz(groups);
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (int h = 0; h < 8; h += 4) {
      __m128i a, b, m;
      std::memcpy(&a, cmd + i + h, 16), std::memcpy(&b, held + i + h, 16), std::memcpy(&m, marks + i + h, 16);
      acc = _mm_or_si128(acc, _mm_andnot_si128(_mm_cmpeq_epi32(a, b), m));
      std::memcpy(held + i + h, &a, 16);
    }
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 8));
    acc = _mm_or_si128(acc, _mm_srli_si128(acc, 4));
    changed |= static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
#else
    for (int k = i; k < i + 8; ++k) {
      if (cmd[k] != held[k]) changed |= static_cast<uint32_t>(marks[k]);
      held[k] = cmd[k];
    }
#endif
  }
  return changed;
}

// Stores one element and steps the index. The index also steps past the end, so surplus words are
// dropped rather than wrapping to the start: a thirteenth word for a 12-element matrix changes
// only the index.
void MatrixData(float* m, uint32_t& idx, uint32_t n, uint32_t arg) {
  if (idx < n) m[idx] = ArgFloat(arg);
  ++idx;
}

}  // namespace

const char* ErrorName(GeError e) {
  // Indexed by the enum's value, so the order must match GeError.
  static const char* const kNames[] = {"list address outside guest memory",
                                       "unknown command",
                                       "instruction budget exceeded (endless list?)",
                                       "CALL nested too deep",
                                       "vertices outside guest memory",
                                       "indices outside guest memory",
                                       "texture outside guest memory",
                                       "render target outside VRAM",
                                       "CLUT outside guest memory",
                                       "draw work budget exceeded (damaged list?)"};
  return kNames[static_cast<int>(e)];
}

Engine::Engine() {
  log_ = [](const std::string& m) { std::fprintf(stderr, "ge: %s\n", m.c_str()); };
  Reset();
}

void Engine::Reset() {
  ResetRegs(regs_);
  dirty_ = kDirtyAll, touched_ = ~0u;
  boxOutside_ = false;
}

void Engine::SetRegs(const Regs& r) {
  regs_ = r;
  dirty_ = kDirtyAll, touched_ = ~0u;
}

void Engine::Error(GeError e, uint32_t addr) {
  // Only the first error of each kind is logged, though all are counted; a bad list could
  // otherwise repeat the message for each draw. The text uses opAddr_, so the walker must set it
  // before an error can be raised.
  if (errorCount_[static_cast<int>(e)]++ == 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s (command at 0x%08x, address 0x%08x)", ErrorName(e), opAddr_, addr);
    log_(buf);
  }
}

void Engine::Observe(uint32_t addr, uint32_t size) {
  if (observer_ && size) observer_->OnRead(addr, size);
}

// Reports the list words read in sequence as one range. An empty run reports nothing.
void Engine::FlushListRun() {
  if (runEnd_ != runStart_) Observe(runStart_, runEnd_ - runStart_);
  runStart_ = runEnd_ = 0;
}

// A list sends a material's whole state again with every draw: a state
// command that writes the value its register holds changes nothing, unless
// the state is built for its side effects (a frame dump's reads, a refused
// texture's error). A texture flush says "again" by itself, but the sample
// state holds no texel (a draw's decoded texture compares the texture's
// bytes when it is taken), so it is built again only for those effects. A
// palette load marks the state itself, when the palette changes. A new
// vertex type of the same mode touches only the transform.
[[gnu::always_inline]] inline uint32_t Engine::Invalidates(const CommandInfo& ci, uint8_t op, uint32_t arg) const {
  const uint32_t old = regs_.cmd[op];
  if (observer_) return ci.dirty;
  if (op == kClutLoad) return 0;
  if (ci.flags & kResend) return sampleBad_ ? ci.dirty : 0;
  if (ci.handler) return ci.dirty;
  if (old == arg && !(sampleBad_ && (ci.dirty & kDirtySample))) return 0;
  if (op == kVtype && !((old ^ arg) & (1u << 23))) return kDirtyTransform;
  return ci.dirty;
}

// Gives a host pointer to a guest range, or null when the range is invalid. The observer is told
// only of valid ranges, and before the caller reads the bytes.
const uint8_t* Engine::Span(uint32_t addr, uint32_t size) {
  if (!guest::IsValid(addr, size)) return nullptr;
  Observe(addr, size);
  return static_cast<const uint8_t*>(guest::FromGuestRaw(addr, size));
}

void Engine::CmdWorldData(uint32_t arg) { MatrixData(regs_.world, regs_.worldIdx, 12, arg); }
void Engine::CmdViewData(uint32_t arg) { MatrixData(regs_.view, regs_.viewIdx, 12, arg); }
void Engine::CmdProjData(uint32_t arg) { MatrixData(regs_.proj, regs_.projIdx, 16, arg); }
void Engine::CmdTexData(uint32_t arg) { MatrixData(regs_.tex, regs_.texIdx, 12, arg); }
void Engine::CmdBoneData(uint32_t arg) { MatrixData(&regs_.bone[0][0], regs_.boneIdx, 96, arg); }

RunResult Engine::Run(uint32_t addr) {
  depth_ = 0;
  stop_ = false;
  afterSignal_ = false;
  result_ = RunResult{};
  runStart_ = runEnd_ = 0;
  runVertices_ = 0;
  visitLimit_ = stats_.visited + pixelBudget_;
  const uint8_t* window = nullptr;  // host pointer of winLo
  // The window's words start at winLo and at most winLast bytes past it:
  // one unsigned compare tells a word outside. An odd start takes no word
  // address.
  uint32_t winLo = 1, winHi = 0, winLast = 0;
  const CommandInfo* const table = &Command(0);
  const uint32_t* const stateDirty = States().dirty;
  // Most words only set a register: the walker's own state stays in locals
  // and goes to the members, where handlers read and change it, around each
  // handler.
  uint32_t pc = addr & ~3u, words = 0, dirty = dirty_, touched = touched_, last = opAddr_;
  // What was drawn before this list may have changed the memory a kept
  // shading reads.
  shade_.valid = false;
  bool afterSignal = false;
  // Handlers never change these.
  ReadObserver* const observer = observer_;
  std::vector<TraceEntry>* const trace = trace_;
  const uint32_t budget = budget_;
  // Walked twice over: once for lists nobody watches, with no look at the
  // observer or the trace per word.
  auto walk = [&]<bool kWatched>() __attribute__((always_inline)) {
    for (;;) {
      if (words >= budget) {
        opAddr_ = last;
        Error(GeError::kBudgetExceeded, pc);
        result_.end = RunEnd::kError;
        break;
      }
      uint32_t a = pc & ~guest::kUncachedBit;
      if (a - winLo > winLast) {
        if (!guest::IsValid(a, 4)) {
          opAddr_ = last;
          Error(GeError::kBadListAddress, a);
          result_.end = RunEnd::kError;
          break;
        }
        winLo = a;
        winHi = AreaEnd(a), winLast = winHi - a - 4;
        window = static_cast<const uint8_t*>(guest::FromGuestRaw(a, winHi - a));
      }
      uint32_t word;
      std::memcpy(&word, window + (a - winLo), 4);
      if (kWatched && observer) {
        if (a != runEnd_) {
          FlushListRun();
          runStart_ = runEnd_ = a;
        }
        runEnd_ += 4;
      }
      if (kWatched && trace) trace->push_back({a, word});
      last = a;
      pc = a + 4;
      ++words;
      uint8_t op = static_cast<uint8_t>(word >> 24);
      uint32_t arg = word & 0xFFFFFF;
      // Most words of a list only store their argument: Invalidates() for
      // them, in one table look-up.
      const uint32_t marks = stateDirty[op];
      if (!(marks & kNotState) && !kWatched) {
        // A list often sets a word and sets it back before the next draw
        // (fog on for the camera's words, off for the material's): a change
        // only marks the state to be compared with what it was built from.
        const uint32_t old = regs_.cmd[op];
        regs_.cmd[op] = arg;
        if (old != arg) touched |= 1u << (op >> 3);
        const bool bad = sampleBad_;
        if (bad && (marks & kDirtySample)) dirty |= marks;
        afterSignal = false;
        // A material is a run of such words: the ones after this in its
        // window and within the budget, without the checks each word above
        // needs (nothing they do calls a handler).
        const uint8_t* next = window + (pc - winLo);
        const uint32_t room = std::min((winHi - pc) / 4, budget - words);
        uint32_t more = 0;
        for (; more < room; ++more) {
          uint32_t w;
          std::memcpy(&w, next + 4 * more, 4);
          const uint8_t o = static_cast<uint8_t>(w >> 24);
          const uint32_t m = stateDirty[o];
          if (m & kNotState) break;
          const uint32_t v = w & 0xFFFFFF;
          if (regs_.cmd[o] != v) touched |= 1u << (o >> 3);
          regs_.cmd[o] = v;
          if (bad && (m & kDirtySample)) dirty |= m;
        }
        if (more) words += more, pc += 4 * more, last = pc - 4;
        continue;
      }
      const CommandInfo& ci = table[op];
      if (!ci.name) {
        opAddr_ = a;
        Error(GeError::kUnknownCommand, word);
        result_.end = RunEnd::kError;
        break;
      }
      bool signalled = afterSignal;
      afterSignal = false;
      // A matrix is sent as a run of data words: the run is written in one
      // go, and a run that leaves every element as it was marks nothing.
      if (!kWatched) {
        float* matrix = nullptr;
        uint32_t* index = nullptr;
        uint32_t size = 0;
        switch (op) {
          case kBoneData: matrix = &regs_.bone[0][0], index = &regs_.boneIdx, size = 96; break;
          case kWorldData: matrix = regs_.world, index = &regs_.worldIdx, size = 12; break;
          case kViewData: matrix = regs_.view, index = &regs_.viewIdx, size = 12; break;
          case kProjData: matrix = regs_.proj, index = &regs_.projIdx, size = 16; break;
          case kTexData: matrix = regs_.tex, index = &regs_.texIdx, size = 12; break;
          case kBoneSelect: CmdBoneSelect(arg), regs_.cmd[op] = arg; continue;
          case kWorldSelect: CmdWorldSelect(arg), regs_.cmd[op] = arg; continue;
          case kViewSelect: CmdViewSelect(arg), regs_.cmd[op] = arg; continue;
          case kProjSelect: CmdProjSelect(arg), regs_.cmd[op] = arg; continue;
          case kTexSelect: CmdTexSelect(arg), regs_.cmd[op] = arg; continue;
          case kBase: CmdBase(arg), regs_.cmd[op] = arg; continue;
          // A figure sends both addresses with each of its draws.
          case kVaddr: CmdVaddr(arg), regs_.cmd[op] = arg; continue;
          case kIaddr: CmdIaddr(arg), regs_.cmd[op] = arg; continue;
          // Flow that cannot fail, without the round trip through a handler.
          case kJump: regs_.cmd[op] = arg, pc = (regs_.base | arg) & ~3u; continue;
          case kCall:
            if (depth_ >= kStackDepth) break;
            regs_.cmd[op] = arg, stack_[depth_++] = pc, pc = (regs_.base | arg) & ~3u;
            continue;
          case kRet:
            if (depth_ == 0) break;
            regs_.cmd[op] = arg, pc = stack_[--depth_];
            continue;
          default:
            break;
        }
        if (matrix) {
          uint32_t i = *index, changed = 0;
          auto put = [&](uint32_t value) {
            if (i < size) {
              uint32_t bits = value << 8, held;
              std::memcpy(&held, matrix + i, 4);
              changed |= held ^ bits;
              std::memcpy(matrix + i, &bits, 4);
            }
            ++i;
          };
          put(arg);
          // The words after it in this window and within the budget.
          const uint8_t* next = window + (pc - winLo);
          const uint32_t room = std::min((winHi - pc) / 4, budget - words);
          uint32_t more = 0;
          while (more < room) {
  #if defined(__SSE2__)
            // Four words at a time while four more elements are left.
            if (room - more >= 4 && i < size && size - i >= 4) {
              __m128i w;
              std::memcpy(&w, next + 4 * more, 16);
              const __m128i same = _mm_cmpeq_epi32(_mm_srli_epi32(w, 24), _mm_set1_epi32(op));
              if (_mm_movemask_epi8(same) == 0xFFFF) {
                const __m128i bits = _mm_slli_epi32(w, 8);
                __m128i held;
                std::memcpy(&held, matrix + i, 16);
                changed |= _mm_movemask_epi8(_mm_cmpeq_epi32(held, bits)) ^ 0xFFFF;
                std::memcpy(matrix + i, &bits, 16);
                arg = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(w, 12))) & 0xFFFFFF;
                i += 4, more += 4;
                continue;
              }
            }
  #endif
            uint32_t w;
            std::memcpy(&w, next + 4 * more, 4);
            if (w >> 24 != op) break;
            arg = w & 0xFFFFFF;
            put(arg);
            ++more;
          }
          words += more, pc += 4 * more, last = pc - 4;
          *index = i;
          regs_.cmd[op] = arg;
          if (changed) dirty |= ci.dirty;
          continue;
        }
      }
      dirty |= Invalidates(ci, op, arg);
      // Only the store-only state words are compared when the states are
      // built; the others mark what they change themselves.
      if (!(marks & kNotState)) touched |= 1u << (op >> 3);
      regs_.cmd[op] = arg;
      if (!ci.handler) continue;
      if (op == kEnd && signalled) continue;  // the END of a SIGNAL pair belongs to the signal
      // Matrix words, most of the handled ones, without the round trip.
      switch (op) {
        case kBoneData: CmdBoneData(arg); continue;
        case kWorldData: CmdWorldData(arg); continue;
        case kViewData: CmdViewData(arg); continue;
        case kProjData: CmdProjData(arg); continue;
        default: break;
      }
      opAddr_ = a, op_ = op, pc_ = pc, result_.words = words, dirty_ = dirty, touched_ = touched, afterSignal_ = false;
      (this->*ci.handler)(arg);
      pc = pc_, dirty = dirty_, touched = touched_, afterSignal = afterSignal_;
      if (stop_) break;
    }
  };
  if (observer || trace)
    walk.template operator()<true>();
  else
    walk.template operator()<false>();
  opAddr_ = last, pc_ = pc, result_.words = words, dirty_ = dirty, touched_ = touched, afterSignal_ = afterSignal;
  FlushListRun();
  return result_;
}

void Engine::Apply(uint32_t word) {
  uint8_t op = static_cast<uint8_t>(word >> 24);
  const CommandInfo& ci = Command(op);
  if (!ci.name || (ci.flags & (kFlow | kDraw))) return;
  op_ = op;
  dirty_ |= Invalidates(ci, op, word & 0xFFFFFF);
  touched_ |= 1u << (op >> 3);
  regs_.cmd[op] = word & 0xFFFFFF;
  if (ci.handler) (this->*ci.handler)(word & 0xFFFFFF);
}

// Moves bits 16-19 up to bits 24-27, the part of an address that a 24-bit argument cannot hold:
// 0x080000 gives 0x08000000.
void Engine::CmdBase(uint32_t arg) { regs_.base = (arg & 0x0F0000) << 8; }
void Engine::CmdVaddr(uint32_t arg) { regs_.vaddr = regs_.base | arg; }
void Engine::CmdIaddr(uint32_t arg) { regs_.iaddr = regs_.base | arg; }
void Engine::CmdJump(uint32_t arg) { pc_ = (regs_.base | arg) & ~3u; }
// Branches past what a failed bounding-box test has ruled out.
void Engine::CmdBjump(uint32_t arg) {
  if (boxOutside_) pc_ = (regs_.base | arg) & ~3u;
}

// Reads its vertices as a draw would (and steps past them), but only to
// decide the branch of the BJUMP that follows.
void Engine::CmdBbox(uint32_t arg) {
  boxOutside_ = false;
  uint32_t count = arg & 0xFFFF;
  if (count == 0) return;
  DrawSource src;
  if (!StartDraw(count, src)) return;
  Room(clipVerts_, count);
  ModelVertex m;
  for (uint32_t i = 0; i < count; ++i) {
    FetchVertex(transform_, src.v, src.Index(i), m);
    TransformVertex(transform_, m, clipVerts_[i]);
  }
  boxOutside_ = BoxOutside(clip_, pixel_.x0, pixel_.y0, pixel_.x1, pixel_.y1, clipVerts_.data(), count);
}

void Engine::CmdCall(uint32_t arg) {
  if (depth_ >= kStackDepth) {
    Error(GeError::kCallTooDeep, opAddr_);
    result_.end = RunEnd::kError;
    stop_ = true;
    return;
  }
  // pc_ already points past the CALL, so it is the return address as it stands.
  stack_[depth_++] = pc_;
  pc_ = (regs_.base | arg) & ~3u;
}

void Engine::CmdRet(uint32_t) {
  // A RET without a CALL ends the run with kReturn and is not an error.
  if (depth_ == 0) {
    result_.end = RunEnd::kReturn;
    stop_ = true;
    return;
  }
  pc_ = stack_[--depth_];
}

void Engine::CmdEnd(uint32_t) {
  result_.end = RunEnd::kEnd;
  stop_ = true;
}

// Only notes the fact; the walk goes on until something else stops it.
void Engine::CmdFinish(uint32_t) { result_.finished = true; }

void Engine::CmdSignal(uint32_t) {
  ++signals_;
  afterSignal_ = true;
}


// The morph weights share this handler, and the opcode's distance from kMorph0 selects the weight.
void Engine::CmdMorph(uint32_t arg) { regs_.morph[op_ - kMorph0] = ArgFloat(arg); }

void Engine::CmdClutLoad(uint32_t arg) {
  uint32_t bytes = std::min<uint32_t>((arg & 0x3F) * 32, sizeof regs_.clut);
  uint32_t addr = (regs_.cmd[kCbp] & 0xFFFFFF) | (regs_.cmd[kCbph] & 0x0F0000) << 8;
  const uint8_t* p = Span(addr, bytes);
  if (!p) {
    Error(GeError::kBadClutAddress, addr);
    dirty_ |= kDirtySample;
    return;
  }
  // A figure loads its palette with every draw.
  if (observer_ || sampleBad_ || std::memcmp(regs_.clut, p, bytes) != 0) dirty_ |= kDirtySample;
  std::memcpy(regs_.clut, p, bytes);
}

void Engine::UpdateStates() {
  if (!(dirty_ | touched_)) return;
  // Words changed and set back since the last build mark nothing.
  dirty_ |= Changed(regs_.cmd, built_, touched_);
  touched_ = 0;
  if (!dirty_) return;
  bool through = (regs_.cmd[kVtype] >> 23) & 1;
  // A figure sends its bones before every draw; the rest of the transform
  // state is the same draw after draw.
  if (dirty_ & kDirtyTransform)
    BuildTransformState(regs_, transform_, dirty_ & kDirtyLight);
  else if (dirty_ & kDirtyBones)
    std::memcpy(transform_.bone, regs_.bone, sizeof transform_.bone);
  if (dirty_ & kDirtyClip) BuildClipState(regs_, through, clip_);
  if (dirty_ & kDirtyBin) BuildBinState(regs_, through, bin_);
  // The shading kept from the draws before reads the pixel and sample states
  // (and a decoded copy of the texture: draws of the same pixel state write
  // no texel of it, or else it is not decoded but read as it is drawn).
  if (dirty_ & (kDirtyPixel | kDirtySample)) shade_.valid = false;
  if (dirty_ & kDirtySample) {
    sampleBad_ = !BuildSampleState(regs_, sample_);
    if (sampleBad_) Error(GeError::kBadTexture, regs_.cmd[kTbp0]);
    if (sample_.on)
      for (int l = 0; l < sample_.levels; ++l) Observe(sample_.level[l].addr, sample_.level[l].bytes);
  }
  if (dirty_ & (kDirtyPixel | kDirtySample)) {
    bool clear = regs_.cmd[kClearMode] & 1;
    targetOk_ = BuildPixelState(regs_, through, sample_.on && !clear, pixel_);
  }
  dirty_ = 0;
}

uint32_t Engine::DrawSource::Index(uint32_t i) const {
  if (!ip) return i;
  // src.v points at the lowest vertex used, not at vertex 0, so `lo` is taken off each index.
  if (isz == 1) return ip[i] - lo;
  uint16_t x;
  std::memcpy(&x, ip + i * 2, 2);
  return x - lo;
}

bool Engine::LocateDraw(uint32_t count, DrawSource& src) {
  const VertexLayout& l = transform_.layout;
  uint32_t vaddr = regs_.vaddr;
  auto inVram = [](uint64_t a, uint64_t n) {
    uint64_t vram = guest::kVramBase, end = vram + guest::kVramSize;
    return (a & ~static_cast<uint64_t>(guest::kUncachedBit)) < end && a + n > vram;
  };
  if (l.idxFmt == 0) {
    uint64_t bytes = static_cast<uint64_t>(count) * l.stride;
    const uint8_t* v = bytes <= UINT32_MAX ? Span(vaddr, static_cast<uint32_t>(bytes)) : nullptr;
    if (!v) {
      Error(GeError::kBadVertexRange, vaddr);
      return false;
    }
    src = DrawSource{};
    src.v = v, src.span = count, src.inVram = inVram(vaddr, bytes);
    regs_.vaddr = vaddr + static_cast<uint32_t>(bytes);
    return true;
  }
  uint32_t isz = l.idxFmt == 1 ? 1 : 2;
  const uint8_t* ip = Span(regs_.iaddr, count * isz);
  if (!ip) {
    Error(GeError::kBadIndexRange, regs_.iaddr);
    return false;
  }
  DrawSource s;
  s.ip = ip, s.isz = isz;
  s.kept = Kept(regs_.iaddr, ip, count, isz);
  uint32_t lo, hi;
  if (s.kept)
    lo = s.kept->lo, hi = s.kept->hi;
  else
    IndexRange(ip, count, isz, lo, hi);
  uint64_t start = vaddr + static_cast<uint64_t>(lo) * l.stride;
  uint64_t bytes = static_cast<uint64_t>(hi - lo + 1) * l.stride;
  const uint8_t* v = start <= UINT32_MAX ? Span(static_cast<uint32_t>(start), static_cast<uint32_t>(bytes)) : nullptr;
  if (!v) {
    Error(GeError::kBadVertexRange, static_cast<uint32_t>(start));
    return false;
  }
  s.v = v, s.lo = lo, s.span = hi - lo + 1, s.inVram = inVram(start, bytes);
  // A figure's vertices are read a few at a time in index order: all of
  // them asked for at once.
  if (bytes <= kAheadBytes) Ahead(v, bytes);
  src = s;
  regs_.iaddr += count * isz;
  return true;
}

Engine::KeptIndices* Engine::Kept(uint32_t iaddr, const uint8_t* ip, uint32_t count, uint32_t isz) {
  static_assert(kKeptSlots == 64);
  if (count > kVertexBlock) return nullptr;
  KeptIndices& k = kept_[(iaddr >> 1) * 0x9E3779B1u >> 26];
  const uint32_t bytes = count * isz;
  if (k.count == count && k.iaddr == iaddr && k.isz == isz) {
    // Kept since the last frame, and out of cache after its drawing: the
    // list of vertices the draw takes next is asked for while the indices are
    // compared.
    if (k.base)
      Ahead(k.at.data(), k.at.size() * sizeof(const uint8_t*));
    else if (k.ordered)
      Ahead(k.distinct.data(), k.distinct.size() * sizeof(uint32_t));
    if (std::memcmp(k.bytes.data(), ip, bytes) == 0) return &k;
  }
  k.iaddr = iaddr, k.count = count, k.isz = isz, k.ordered = false, k.base = nullptr;
  k.bytes.assign(ip, ip + bytes);
  IndexRange(ip, count, isz, k.lo, k.hi);
  return &k;
}

// The order matters: the layout is valid only after UpdateStates, and the count is charged before
// memory is searched. A format without positions skips the draw quietly, while a bad range stops
// the run.
bool Engine::StartDraw(uint32_t count, DrawSource& src) {
  UpdateStates();
  if (transform_.layout.posFmt == 0) return false;
  if (!ChargeVertices(count)) return false;
  if (!LocateDraw(count, src)) {
    result_.end = RunEnd::kError;
    stop_ = true;
    return false;
  }
  return true;
}

// Decodes vertices without transforming them, since a patch is tessellated in model space first.
// Stopping the run on failure is left to the caller.
bool Engine::FetchDraw(uint32_t count, std::vector<ModelVertex>* model) {
  DrawSource src;
  if (!LocateDraw(count, src)) return false;
  model->resize(count);
  for (uint32_t i = 0; i < count; ++i) FetchVertex(transform_, src.v, src.Index(i), (*model)[i]);
  return true;
}

bool Engine::ChargeVertices(uint64_t n) {
  // Adds up over the whole run, so many small draws meet the same limit as one huge draw.
  runVertices_ += n;
  if (runVertices_ <= vertexBudget_) return true;
  Error(GeError::kWorkExceeded, opAddr_);
  result_.end = RunEnd::kError;
  stop_ = true;
  return false;
}

void Engine::RunPipeline(uint8_t prim, const ClipVertex* v, uint32_t count, const ScreenVertex* screen,
                         const uint8_t* inside, const FixedXY* fixed, const uint32_t* order) {
  if (!targetOk_) {
    Error(GeError::kBadTarget, regs_.cmd[kFbp]);
    return;
  }
  RasterContext rc{&pixel_, &sample_, &stats_, visitLimit_, &shade_};
  if (!DrawPrimitives(rc, clip_, bin_, prim, v, count, screen, inside, fixed, order)) {
    Error(GeError::kWorkExceeded, opAddr_);
    result_.end = RunEnd::kError;
    stop_ = true;
  }
}

void Engine::CmdPrim(uint32_t arg) {
  uint32_t count = arg & 0xFFFF;
  uint8_t prim = (arg >> 16) & 7;
  if (prim == 7 || count == 0) return;
  DrawSource src;
  if (!StartDraw(count, src)) return;
  // Lists of separate primitives are transformed and drawn a block at a
  // time, so the block stays in cache; unless the vertices are in video
  // memory, where drawing could change the ones not yet read.
  bool separate = prim == kPoints || prim == kLines || prim == kTriangles || prim == kSprites;
  uint32_t block = separate && !src.inVram && targetOk_ ? kVertexBlock : count;
  const uint32_t room = std::min(count, block);
  Room(clipVerts_, room);
  // Triangles in the common state also get their screen positions and
  // clip tests four vertices at a time.
  bool plain = prim == kTriangles && PlainVertices(transform_);
  if (plain) Room(screenVerts_, room), Room(insideVerts_, room), Room(vertexAt_, room), Room(fixedVerts_, room);
  // A mesh's triangles share most of their vertices: through indices, each
  // is transformed once a block (the same lanes' sums give the same values).
  const bool shared = plain && src.ip;
  if (shared) Room(order_, room);
  const uint32_t stride = transform_.layout.stride;
  for (uint32_t at = 0; at < count && !stop_; at += block) {
    uint32_t n = std::min(block, count - at);
    if (plain) {
      uint32_t distinct = n;
      const uint32_t* order = nullptr;
      const uint8_t* const* vertexAt = vertexAt_.data();
      if (shared) {
        // The order of indices drawn before is kept with them.
        KeptIndices* kept = n == count ? src.kept : nullptr;
        if (kept && kept->ordered) {
          order = kept->order.data(), distinct = static_cast<uint32_t>(kept->distinct.size());
          // Read once the vertices are transformed: asked for now.
          Ahead(order, n * sizeof(uint32_t));
        } else {
          if (++block_ == 0) std::fill(takenBy_.begin(), takenBy_.end(), 0u), block_ = 1;
          if (takenBy_.size() < src.span) takenBy_.resize(src.span, 0u), takenAt_.resize(src.span);
          const uint32_t mark = block_;
          uint32_t *by = takenBy_.data(), *takenAt = takenAt_.data();
          uint32_t* into = kept ? (kept->order.resize(n), kept->order.data()) : order_.data();
          uint32_t* ks = kept ? (kept->distinct.resize(n), kept->distinct.data()) : Room(distinct_, room);
          auto take = [&](auto index) {
            uint32_t d = 0;
            for (uint32_t i = 0; i < n; ++i) {
              const uint32_t k = index(at + i);
              if (by[k] != mark) by[k] = mark, takenAt[k] = d, ks[d++] = k;
              into[i] = takenAt[k];
            }
            return d;
          };
          if (src.isz == 1)
            distinct = take([&](uint32_t i) { return src.ip[i] - src.lo; });
          else
            distinct = take([&](uint32_t i) {
              uint16_t x;
              std::memcpy(&x, src.ip + 2 * i, 2);
              return x - src.lo;
            });
          if (kept) kept->distinct.resize(distinct), kept->ordered = true;
          order = into;
        }
        // A figure's vertices stay where they were the frame before: their
        // addresses too are kept.
        if (kept && (kept->base != src.v || kept->stride != stride)) {
          const uint32_t* ks = kept->distinct.data();
          const uint8_t** va = (kept->at.resize(distinct), kept->at.data());
          for (uint32_t d = 0; d < distinct; ++d) va[d] = src.v + static_cast<size_t>(ks[d]) * stride;
          kept->base = src.v, kept->stride = stride;
        }
        if (kept) {
          vertexAt = kept->at.data();
        } else {
          const uint32_t* ks = distinct_.data();
          for (uint32_t d = 0; d < distinct; ++d) vertexAt_[d] = src.v + static_cast<size_t>(ks[d]) * stride;
        }
      } else {
        for (uint32_t i = 0; i < n; ++i) vertexAt_[i] = src.v + static_cast<size_t>(src.Index(at + i)) * stride;
      }
      TransformPlain(transform_, clip_, vertexAt, static_cast<int>(distinct), clipVerts_.data(),
                     screenVerts_.data(), insideVerts_.data(), fixedVerts_.data(), shared);
      RunPipeline(prim, clipVerts_.data(), n, screenVerts_.data(), insideVerts_.data(), fixedVerts_.data(), order);
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) FetchTransform(transform_, src.v, src.Index(at + i), clipVerts_[i]);
    RunPipeline(prim, clipVerts_.data(), n);
  }
}

void Engine::CmdBezier(uint32_t arg) { DrawPatch(false, arg); }
void Engine::CmdSpline(uint32_t arg) { DrawPatch(true, arg); }

void Engine::DrawPatch(bool spline, uint32_t arg) {
  int u = arg & 0xFF, v = (arg >> 8) & 0xFF;
  if (u < 4 || v < 4) return;
  UpdateStates();
  if (transform_.layout.posFmt == 0) return;
  int divS = regs_.cmd[kPatchDiv] & 0xFF, divT = (regs_.cmd[kPatchDiv] >> 8) & 0x7F;
  // The mesh is counted before it is made: a grid of 255 x 255 points at the
  // finest division would be billions of vertices.
  uint64_t meshVerts = PatchVertexCount(spline, u, v, divS, divT);
  if (meshVerts > kMaxPatchVertices) {
    Error(GeError::kWorkExceeded, opAddr_);
    result_.end = RunEnd::kError;
    stop_ = true;
    return;
  }
  if (!ChargeVertices(static_cast<uint64_t>(u * v) + meshVerts)) return;
  if (!FetchDraw(static_cast<uint32_t>(u * v), &model_)) {
    result_.end = RunEnd::kError;
    stop_ = true;
    return;
  }
  uint8_t prim = regs_.cmd[kPatchPrim] & 3;
  bool genUv = transform_.layout.tcFmt == 0;
  PatchMesh mesh;
  if (spline)
    TessellateSpline(model_.data(), u, v, (arg >> 16) & 3, (arg >> 18) & 3, divS, divT, genUv, prim, mesh);
  else
    TessellateBezier(model_.data(), u, v, divS, divT, genUv, prim, mesh);
  Room(clipVerts_, mesh.verts.size());
  for (size_t i = 0; i < mesh.verts.size(); ++i) TransformVertex(transform_, mesh.verts[i], clipVerts_[i]);
  patchVerts_.resize(mesh.tris.size());
  for (size_t i = 0; i < mesh.tris.size(); ++i) patchVerts_[i] = clipVerts_[mesh.tris[i]];
  uint8_t p = prim == kPatchTriangles ? kTriangles : (prim == kPatchLines ? kLines : kPoints);
  RunPipeline(p, patchVerts_.data(), static_cast<uint32_t>(patchVerts_.size()));
}

}  // namespace ge
