// The display-list interpreter: walks lists in guest memory (BASE, JUMP,
// CALL/RET, END, FINISH, SIGNAL), decodes every command through one table
// into the register file, and on each draw rebuilds the dirty stage states
// and runs the pipeline. Lists are never trusted: bad addresses, ranges,
// unknown commands and runaway loops end the list with one logged error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ge/GeBin.h"
#include "platform/ge/GeClip.h"
#include "platform/ge/GePixel.h"
#include "platform/ge/GeRegs.h"
#include "platform/ge/GeSample.h"
#include "platform/ge/GeTransform.h"

namespace ge {

enum class GeError : uint8_t {
  kBadListAddress,
  kUnknownCommand,
  kBudgetExceeded,
  kCallTooDeep,
  kBadVertexRange,
  kBadIndexRange,
  kBadTexture,
  kBadTarget,
  kBadClutAddress,
  kWorkExceeded,
  kCount
};
const char* ErrorName(GeError e);

enum class RunEnd : uint8_t { kEnd, kReturn, kError };

struct RunResult {
  RunEnd end = RunEnd::kEnd;
  bool finished = false;  // a FINISH was executed
  uint32_t words = 0;     // commands executed
};

// One executed command word and where it was read.
struct TraceEntry {
  uint32_t addr;
  uint32_t word;
};

// Sees every guest range the engine reads (lists, vertices, indices,
// textures, palettes); frame dumps use it.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual void OnRead(uint32_t addr, uint32_t size) = 0;
};

// Dirty bits: which stage states a command invalidates.
enum Dirty : uint32_t {
  kDirtyTransform = 1u << 0,
  kDirtyClip = 1u << 1,
  kDirtyBin = 1u << 2,
  kDirtySample = 1u << 3,
  kDirtyPixel = 1u << 4,
  kDirtyLight = 1u << 5,  // the lighting part of the transform state
  kDirtyBones = 1u << 6,  // only the bone matrices of the transform state
  kDirtyAll = 0x7F,
};

class Engine;
using Handler = void (Engine::*)(uint32_t arg);

enum class ArgKind : uint8_t { kNone, kInt, kFloat, kAddr, kColor };

// Command flags: flow control changes the list position; draws read memory
// and render. Everything else only sets state.
// kResend: a state command that invalidates even when it writes the value
// its register holds.
enum CommandFlags : uint8_t { kFlow = 1, kDraw = 2, kResend = 4 };

struct CommandInfo {
  const char* name = nullptr;  // null: not a command this engine knows
  ArgKind arg = ArgKind::kNone;
  uint32_t dirty = 0;
  Handler handler = nullptr;
  uint8_t flags = 0;
};
const CommandInfo& Command(uint8_t op);

// Text of one command word, e.g. "PRIM tri_strip 4" or "WORLD_DATA 1.5".
std::string Disassemble(uint32_t word);

class Engine {
 public:
  Engine();

  // Power-on state: identity matrices, everything else zero.
  void Reset();
  const Regs& regs() const { return regs_; }
  void SetRegs(const Regs& r);

  // Executes one state command outside any list (flow and draw commands
  // are ignored); the graphics-utility layer uses it between lists.
  void Apply(uint32_t word);

  // Runs the list at `addr` until END, or a RET at the outermost level (the
  // host calls frame lists), or an error.
  RunResult Run(uint32_t addr);

  // Every executed word is appended to `trace` (flatten mode); null stops.
  void SetTrace(std::vector<TraceEntry>* trace) { trace_ = trace; }
  void SetReadObserver(ReadObserver* o) { observer_ = o; }
  // Commands one Run may execute before it is stopped as a runaway list.
  void SetBudget(uint32_t words) { budget_ = words; }
  // Vertices (drawn or tessellated) and pixel positions (RasterStats::visited)
  // one Run may generate before it is stopped: a few damaged words must not
  // cost minutes.
  void SetWorkBudget(uint64_t vertices, uint64_t pixels) { vertexBudget_ = vertices, pixelBudget_ = pixels; }
  // Receives each error's first report; default: stderr.
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  uint32_t ErrorCount(GeError e) const { return errorCount_[static_cast<int>(e)]; }
  const RasterStats& stats() const { return stats_; }
  // The pixel state of the last draw, as folded for drawing.
  const PixelState& pixelState() const { return pixel_; }
  // The last bounding-box test's answer: true when a BJUMP now branches.
  bool boxOutside() const { return boxOutside_; }
  uint32_t signals() const { return signals_; }

 private:
  friend struct CommandTableBuilder;

  void Error(GeError e, uint32_t addr);
  void Observe(uint32_t addr, uint32_t size);
  void FlushListRun();
  const uint8_t* Span(uint32_t addr, uint32_t size);
  // The stage states a command writing `arg` invalidates.
  uint32_t Invalidates(const CommandInfo& ci, uint8_t op, uint32_t arg) const;
  void UpdateStates();

  // Command handlers (the table names one per opcode that needs more than storing).
  void CmdJump(uint32_t arg);
  void CmdBbox(uint32_t arg);
  void CmdBjump(uint32_t arg);
  void CmdCall(uint32_t arg);
  void CmdRet(uint32_t arg);
  void CmdEnd(uint32_t arg);
  void CmdFinish(uint32_t arg);
  void CmdSignal(uint32_t arg);
  void CmdBase(uint32_t arg);
  void CmdVaddr(uint32_t arg);
  void CmdIaddr(uint32_t arg);
  void CmdPrim(uint32_t arg);
  void CmdBezier(uint32_t arg);
  void CmdSpline(uint32_t arg);
  void CmdWorldSelect(uint32_t arg) { regs_.worldIdx = arg; }
  void CmdWorldData(uint32_t arg);
  void CmdViewSelect(uint32_t arg) { regs_.viewIdx = arg; }
  void CmdViewData(uint32_t arg);
  void CmdProjSelect(uint32_t arg) { regs_.projIdx = arg; }
  void CmdProjData(uint32_t arg);
  void CmdTexSelect(uint32_t arg) { regs_.texIdx = arg; }
  void CmdTexData(uint32_t arg);
  void CmdBoneSelect(uint32_t arg) { regs_.boneIdx = arg; }
  void CmdBoneData(uint32_t arg);
  void CmdMorph(uint32_t arg);
  void CmdClutLoad(uint32_t arg);

  // An indexed draw's indices as last read from where they lie, their
  // range, and once a draw has needed it their order (see CmdPrim): a
  // figure draws the same indices frame after frame, and every enemy of a
  // kind the same ones.
  struct KeptIndices {
    uint32_t iaddr = 0, count = 0, isz = 0;  // count 0: empty
    uint32_t lo = 0, hi = 0;
    bool ordered = false;
    std::vector<uint8_t> bytes;
    // Draw vertex i is distinct vertex order[i]; distinct vertex d is vertex
    // distinct[d] (less lo).
    std::vector<uint32_t> order, distinct;
    // The distinct vertices' addresses, as made for vertices at base with
    // this stride; base null: none made.
    std::vector<const uint8_t*> at;
    const uint8_t* base = nullptr;
    uint32_t stride = 0;
  };
  // Where a draw's vertices lie: draw vertex i is vertex Index(i) at v.
  struct DrawSource {
    const uint8_t* v = nullptr;
    const uint8_t* ip = nullptr;  // indices, or null
    uint32_t isz = 0, lo = 0;
    uint32_t span = 0;  // Index() is below this
    bool inVram = false;
    KeptIndices* kept = nullptr;  // the indices as kept, or null
    uint32_t Index(uint32_t i) const;
  };
  // The kept entry of these indices, brought up to them; null for a draw
  // too long to keep.
  KeptIndices* Kept(uint32_t iaddr, const uint8_t* ip, uint32_t count, uint32_t isz);
  // Bounds the vertices (and indices) of a draw and steps past them; false
  // when the range is bad.
  bool LocateDraw(uint32_t count, DrawSource& src);
  // The states brought up to date and the vertices charged and located, as
  // a draw and a bounding box both need; false when nothing is to be read
  // (a missing position or spent budget) or the list stops on bad memory.
  bool StartDraw(uint32_t count, DrawSource& src);
  // Fetches the vertices of a draw; false when the range is bad.
  bool FetchDraw(uint32_t count, std::vector<ModelVertex>* model);
  // Counts n more vertices against the budget; false (list ended) when over.
  bool ChargeVertices(uint64_t n);
  void RunPipeline(uint8_t prim, const ClipVertex* v, uint32_t count, const ScreenVertex* screen = nullptr,
                   const uint8_t* inside = nullptr, const FixedXY* fixed = nullptr, const uint32_t* order = nullptr);
  void DrawPatch(bool spline, uint32_t arg);

  Regs regs_;
  uint32_t dirty_ = kDirtyAll;
  // The groups of eight command words (bit op / 8) written with other
  // values since the states were last built, and those words as they were
  // built from: a word set and set back before the next draw marks nothing.
  uint32_t touched_ = ~0u;
  uint32_t built_[256] = {};
  TransformState transform_;
  ClipState clip_;
  BinState bin_;
  SampleState sample_;
  PixelState pixel_;
  bool targetOk_ = false;
  bool sampleBad_ = false;  // the last sample state was refused
  // The shading of the last draw, kept for the next ones of the same pixel
  // and sample states in one list.
  ShadeCache shade_;
  RasterStats stats_;

  // List walker state, valid during Run.
  uint32_t pc_ = 0;
  uint32_t opAddr_ = 0;  // address of the word being executed
  uint8_t op_ = 0;       // its command number
  static constexpr int kStackDepth = 32;
  uint32_t stack_[kStackDepth];
  int depth_ = 0;
  bool stop_ = false;
  bool afterSignal_ = false;
  bool boxOutside_ = false;  // the last BBOX found its vertices out of view
  RunResult result_;
  uint32_t budget_ = 1u << 24;
  // About a hundred full-screen layers, far more than a frame draws.
  uint64_t vertexBudget_ = 1u << 22, pixelBudget_ = 1u << 24;
  uint64_t runVertices_ = 0, visitLimit_ = 0;
  uint32_t signals_ = 0;

  std::vector<TraceEntry>* trace_ = nullptr;
  ReadObserver* observer_ = nullptr;
  uint32_t runStart_ = 0, runEnd_ = 0;  // list words read since the last flow change
  std::function<void(const std::string&)> log_;
  uint32_t errorCount_[static_cast<int>(GeError::kCount)] = {};

  std::vector<ModelVertex> model_;
  std::vector<ClipVertex> clipVerts_;
  std::vector<ScreenVertex> screenVerts_;
  std::vector<uint8_t> insideVerts_;
  std::vector<const uint8_t*> vertexAt_;
  std::vector<FixedXY> fixedVerts_;
  // An indexed block's vertices, each once: where the block's vertex i is
  // among them, and by index the block that last took it and where.
  std::vector<uint32_t> order_, distinct_, takenBy_, takenAt_;
  uint32_t block_ = 0;
  static constexpr uint32_t kKeptSlots = 64;
  std::vector<KeptIndices> kept_ = std::vector<KeptIndices>(kKeptSlots);
  std::vector<ClipVertex> patchVerts_;
};

}  // namespace ge
