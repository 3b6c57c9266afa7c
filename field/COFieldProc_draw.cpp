// The field's drawing passes: scene packets at fixed sort keys, the screen
// effects, the 2D layer, the late pass and the debug overlay.
#include <algorithm>
#include <cstdio>

#include "core/CMCallLog.h"
#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "field/COFieldProcImp.h"
#include "field/CTObj.h"
#include "flow/CMEventMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMRenderHelper.h"
#include "iface/CMCameraMng.h"
#include "iface/CMEffectMng.h"
#include "iface/CMParticleMng.h"
#include "ui/CMWindowItemGet.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowNaviMap.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// A frame is built as a series of packets, each created with a sort key, for the background, sky,
// objects, translucent parts, effects and 2D layer. Draw first works out the dimming, which
// decides whether the scene is drawn at all, then fills the passes, while DrawLateObjects adds the
// late list with its own lights and camera. Object lists go through DrawEach, which watches the
// frame memory they all share. When this log is set, the passes record their keys in it, and some
// also their parameters.
CMCallLog* g_packetLog = nullptr;

// The packet is passed straight through, so the helpers below can wrap a creation call. The key is
// logged even when the creation returned null.
VtgPacket* Logged(VtgPacket* packet, float key) {
  if (g_packetLog) g_packetLog->Add("%g", key);
  return packet;
}

VtgPacket* Scene(VtgLightSet* lights, VtgFog* fog, float key) { return Logged(BeginScenePass(lights, fog, key), key); }
VtgPacket* SceneLit(const VtgLightDesc* lights, VtgFog* fog, float key) {
  return Logged(BeginScenePassLit(lights, fog, key), key);
}
VtgPacket* Plain(VtgContext* context, float key) { return Logged(VtgPacket__Create(context, key), key); }

// Frame memory is one fixed slice that nothing below checks, and a crowd
// fills it. An object is drawn only while enough stays free for a draw as
// large as the largest one yet and for the passes after the objects (a frame
// of the sample disc needs under 80 KB in all); the rest wait for a frame
// with room.
constexpr uint32_t kFrameReserve = 160 * 1024;
// This only grows and is shared by all lists. With a largest draw of 20 KB so far, a list stops
// once less than 180 KB is free.
uint32_t g_largestObjectDraw = 0;
bool g_frameShortReported = false;

// The next node is read after the draw call, so a draw must not remove its own object from the
// list. Without a packet there is no memory check, and the objects are still called with null.
template <class Draw>
void DrawEach(ObjList& list, VtgPacket* packet, Draw draw) {
  VtgContext* ctx = packet ? packet->context.get() : nullptr;
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) {
    const uint32_t before = ctx ? VtgContext__GetFreeFrameMemory(ctx) : 0;
    if (ctx && before < kFrameReserve + g_largestObjectDraw) {
      if (!g_frameShortReported)
        std::fprintf(stderr, "field: frame memory is short (%u KB left): objects that do not fit are not drawn "
                     "that frame (said once)\n", unsigned(before / 1024));
      g_frameShortReported = true;
      return;
    }
    draw(n->value.get(), packet);
    const uint32_t after = ctx ? VtgContext__GetFreeFrameMemory(ctx) : 0;
    // Both values are unsigned, so the first test keeps the subtraction from wrapping if a draw
    // leaves more memory free than before.
    if (before > after && before - after > g_largestObjectDraw) g_largestObjectDraw = before - after;
  }
}

void DrawOpaque(ObjList& list, VtgPacket* packet) {
  DrawEach(list, packet, [](field::CTObj* o, VtgPacket* p) { o->DrawOpaque(p); });
}
void DrawTranslucent(ObjList& list, VtgPacket* packet) {
  DrawEach(list, packet, [](field::CTObj* o, VtgPacket* p) { o->DrawTranslucent(p); });
}

void Clear(const float* rgba) {
  SetClearColour(rgba);
  if (g_packetLog) g_packetLog->Add("clear(%g,%g,%g,%g)", rgba[0], rgba[1], rgba[2], rgba[3]);
}

void SetLoadingMark(uint8_t on) {
  if (CMProcMng* mng = GetProcMng()) mng->SetLoadingMark(on);
}

}  // namespace

void SetFieldPacketLog(CMCallLog* log) { g_packetLog = log; }

// The view matrix must already be up to date, since the cameras here are built from it. When the
// scene is hidden or the pack is unprotected, steps 4 to 18 are skipped but the 2D layer is still
// drawn.
void COFieldProcImp::Draw(VtgContext* context) {
  FieldGlobals& g = GetFieldGlobals();
  const uint32_t mask = g.debugDrawMask;
  CMRenderGlobals& render = GetRenderGlobals();
  render.context = context;
  // 1. Leave dimming and the loading mark.
  float filter[4] = {1, 1, 1, 1};
  bool sceneHidden = false, filterLater = false;
  const int32_t s = g_powerState.fieldLoadStage;
  const bool unprotected = PackUnprotected();
  // Stage 2 deliberately changes nothing: the dim level and loading mark stay as the previous
  // frame left them, and no filter is drawn.
  if (s == 2) {
  } else if (s != 0 || unprotected) {
    if (leaving) {
      SetLoadingMark(0);
      // On leaving, the scene stays visible under a growing filter until the level reaches 1. From
      // then on only the flat filter is drawn in its place.
      if (dimLevel < 1.0f) {
        filterLater = true;
      } else {
        filter[0] = filter[1] = filter[2] = 0.6f;
        DrawScratchFilter(Plain(context, -0.8f), filter);
        sceneHidden = true;
      }
    } else {
      const float white[4] = {1, 1, 1, 1};
      DrawScratchFilter(Plain(context, -0.8f), white);
      sceneHidden = true;
      SetLoadingMark(1);
    }
    dimming = 1;
    dimLevel += 0.05f;
    if (dimLevel > 1.0f) dimLevel = 1.0f;
    filter[3] = dimLevel;
    // The colour goes from 1 down to 0.6 as the level rises, meeting the constant used once the
    // scene is hidden, so there is no jump.
    if (leaving) filter[0] = filter[1] = filter[2] = 1.0f - 0.4f * dimLevel;
  } else {
    SetLoadingMark(0);
    leaving = 0;
    if (dimming) {
      // Fading back takes about 40 frames, twice as long as the 20 of dimming. The filter colour
      // stays at 1 here and only its alpha falls.
      dimLevel -= 0.025f;
      if (dimLevel < 0.0f) dimLevel = 0.0f, dimming = 0;
      filterLater = true;
      filter[3] = dimLevel;
    }
  }
  VtgCamera* plainCamera = nullptr;
  if (!sceneHidden && !unprotected) {
    // 4. The scene camera.
    g.drawCount++;
    // The shake advances as part of this call, so it stands still while the scene is hidden.
    VtgCamera* camera = VtgCamera__Create(context, UpdateScreenShake(), &viewMatrix);
    render.camera = camera;
    // 5. Fog.
    VtgFog* fog = nullptr;
    if (fogRecord) {
      float* cur = &backgroundCurrent.r;
      const float* tgt = &backgroundTarget.r;
      // Each frame covers a tenth of the remaining distance: from 0 towards 1 the values are 0.1,
      // 0.19 and so on. The loop relies on the four colour components lying next to each other.
      for (int i = 0; i < 4; ++i) cur[i] += (tgt[i] - cur[i]) * 0.1f;
      fogRecord->color = backgroundCurrent;
      fog = VtgFog__Create(context, fogRecord);
    }
    // 6. The sky draw hook.
    if (!(mask & 0x01) && skyDrawHook) skyDrawHook(Plain(context, -2.0f));
    // 7. The scene light set.
    VtgLightDesc scratch;
    VtgLight__InitDesc(&scratch);
    // The ambient light eases by 2 percent of the gap per frame. SetAmbientLevel avoids the delay
    // by setting the current and target colours together.
    ambientCurrent.r += (ambientTarget.r - ambientCurrent.r) * 0.02f;
    ambientCurrent.g += (ambientTarget.g - ambientCurrent.g) * 0.02f;
    ambientCurrent.b += (ambientTarget.b - ambientCurrent.b) * 0.02f;
    ambientCurrent.a = 1.0f;
    scratch.ambient = ambientCurrent;
    // With the scenery lights active their points and ambient replace the eased values, though the
    // easing above still runs on.
    if (activeLightDesc == &sceneryLightDesc) {
      scratch.pointCount = sceneryLightDesc.pointCount;
      scratch.points = sceneryLightDesc.points;
      scratch.ambient = sceneryLightDesc.ambient;
    }
    VtgLightSet* sceneLights = VtgLight__CreateSet(context, &scratch);
    // 8. Background.
    VtgPacket* last = Scene(sceneLights, fog, -1.5f);
    if (!(mask & 0x01)) DrawOpaque(backgroundList, last);
    CMEffectMng* effects = CMEffectMng::Get();
    if (effects) effects->DrawModelEffects1(last);
    CMParticleMng* particles = CMParticleMng::Get();
    // 9. The screen matrix: pixels from the screen centre (the projection
    // already has y grow downward).
    if (camera) {
      VtgMatrix centre;
      VtgMath__MtxIdentity(&centre);
      // The screen bounds are inclusive, hence the added 1: bounds of 0 and 639 give a half width
      // of 320.
      centre.at(0, 0) = 0.5f * (projection.scrX1 - projection.scrX0 + 1.0f);
      centre.at(1, 1) = 0.5f * (projection.scrY1 - projection.scrY0 + 1.0f);
      VtgMatrix pv;
      VtgMath__MtxMul(&pv, VtgCamera__GetProjMatrix(camera), VtgCamera__GetViewMatrix(camera));
      VtgMath__MtxMul(&screenMatrix, &centre, &pv);
    }
    // 10. Sky.
    last = Scene(sceneLights, fog, -1.4f);
    if (!(mask & 0x02)) {
      if (fogRecord) Clear(&fogRecord->color.r);  // no fog keeps the clear colour
      DrawOpaque(skyList, last);
    } else {
      Clear(debugClearColour);
    }
    if (!(mask & 0x01) && particles) {
      particles->SetDrawMode(camera);
      particles->Draw3DPass1(last);
    }
    // 11. Objects.
    last = SceneLit(activeLightDesc, fog, -1.38f);
    if (!(mask & 0x04)) {
      DrawOpaque(objectList, last);
      DrawPlayers(last, true);
    }
    if (CMCameraMng* cameras = CMCameraMng::Get()) cameras->DrawHook(last);
    if (paused && CMEventMng::Exists()) GetEventMng()->DrawHook(last);
    // 12. Translucent passes, not while a scene runs.
    if (!(mask & 0x10) && lateObjectList.Empty()) {
      // The background and overlay translucents get the fog, while the opaque overlay and the
      // objects' translucent parts are drawn without it.
      last = SceneLit(activeLightDesc, fog, -1.32f);
      if (particles) particles->Draw3DPass3(last);
      if (!(mask & 0x01)) {
        DrawTranslucent(backgroundList, last);
        DrawTranslucent(overlayList, last);
      }
      if (!overlayList.Empty()) {
        last = Scene(sceneLights, nullptr, -1.31f);
        DrawOpaque(overlayList, last);
      }
      last = SceneLit(activeLightDesc, nullptr, -1.3f);
      if (particles) particles->Draw3D(last, 0);
      DrawTranslucent(objectList, last);
      DrawPlayers(last, false);
    }
    if (!(mask & 0x10)) {
      VtgPacket* p = Plain(context, -0.3f);
      // A plain packet carries no camera of its own setting here, so the particles need it
      // attached before they draw.
      if (p) VtgPacket__SetCamera(p, camera);
      if (particles) particles->Draw3DPass2(p);
      last = Scene(sceneLights, nullptr, -0.29f);
      if (effects) effects->DrawModelEffects2(last);
    }
    // 15. The plain camera for what follows.
    render.camera = VtgCamera__Create(context, &projection, &viewMatrix);
    plainCamera = render.camera;
    // 16. After-image.
    afterImageLevel += 2.0f * (1.6f * afterImageTarget - afterImageLevel) * afterImageRate;
    int32_t strength = static_cast<int32_t>(afterImageLevel);
    VtgPacket* p = Plain(context, afterImageDepth);
    // A mode of -1 leaves the choice to the effect manager's request, with 0 when there is no
    // manager.
    const int32_t mode = afterImageMode != -1 ? afterImageMode : effects && effects->GetAfterImageRequest() ? 1 : 0;
    if (!forceAfterImage && strength < 4) strength = 0;
    // A forced pass runs even at strength 0: it still captures the frame.
    if (strength > 0 || forceAfterImage) {
      // A forced pass can arrive with a negative strength, which would wrap in the cast to a byte.
      strength = std::clamp(strength, 0, 255);
      DrawAfterImage(p, static_cast<uint8_t>(strength), mode, static_cast<uint8_t>(afterImageGrey));
      if (g_packetLog) g_packetLog->Add("afterimage(%d)", strength);
    } else if (grabRequest) {
      // The after-image copies the frame anyway; without it the capture alone.
      DrawScratchCapture(p, 0, mode, static_cast<uint8_t>(afterImageGrey));
      if (g_packetLog) g_packetLog->Add("grab");
    }
    // Both requests serve one drawn scene. They are cleared only here, so a request made while the
    // scene is hidden waits until it is shown again.
    grabRequest = 0;
    forceAfterImage = 0;
    // 17. The dimming filter drawn over the scene.
    if (filterLater) {
      DrawScratchFilter(Plain(context, -0.8f), filter);
      if (g_packetLog) g_packetLog->Add("filter(%g,%g)", filter[0], filter[3]);
    }
    // 18. The effects' own drawing.
    if (effects) effects->Draw(context);
  }
  // 19. The 2D layer.
  if (!(mask & 0x20)) {
    CMParticleMng* particles = CMParticleMng::Get();
    // The particles' 2D layers under the late lights and this frame's camera.
    VtgLightSet* layerLights = particles ? VtgLight__CreateSet(context, &lateLightDesc) : nullptr;
    // The camera is missing when the scene was skipped, and the layer is then created without one.
    auto layer = [&](float key) {
      VtgPacket* packet = Plain(context, key);
      if (packet && layerLights) VtgPacket__SetLights(packet, layerLights);
      if (packet && plainCamera) VtgPacket__SetCamera(packet, plainCamera);
      return packet;
    };
    VtgPacket* layer0 = layer(-0.2f);
    if (particles) particles->Draw2D(layer0, 0);
    VtgPacket* layer1 = layer(-0.15f);
    if (particles) particles->Draw2D(layer1, 1);
    VtgPacket* p = Plain(context, -0.1f);
    if (CMWindowMng* wm = GetWindowMng(); wm && p) {
      wm->BeginDraw(p);
      GetMenuLinks().menuDrawRoot(p, 0);
      if (itemWindow) itemWindow->Draw(p);
      if (flags == 0 && naviWindow) naviWindow->Draw(p);
      if (flags & kFlagVersus) {
        // From here the window manager's EndDraw receives this later packet, not the one given to
        // BeginDraw. The map window above needs all flags clear, so it never appears together with
        // this layer.
        p = Plain(context, -0.05f);
        if (particles) particles->Draw2D(p, 2);
      }
      wm->EndDraw(p);
    }
  }
  // DrawLateObjects sets its own range before making its camera, so this one holds only until
  // then.
  SetLateProjectionNearFar(10.0f, 5000.0f);
}

// This draws only while the late list has objects, the same condition that holds back the
// translucent passes in Draw. It overwrites the field's view direction and matrix as well as the
// global lights and camera.
void COFieldProcImp::DrawLateObjects(VtgContext* context, float sortKey) {
  if (lateObjectList.Empty() || (GetFieldGlobals().debugDrawMask & 0x08)) return;
  VtgPacket* packet = Plain(context, sortKey);
  if (!packet) return;
  DrawAlphaFill(packet, 0);
  CMCameraMng* cameras = CMCameraMng::Get();
  if (cameras && cameras->GetCurrentDirection()) viewDirection = *cameras->GetCurrentDirection();
  // The first late light points against the view: looking along (0, 0, 1) gives (0, 0, -1). It
  // therefore has to follow the update of the view direction.
  lateLights[0].direction = {-viewDirection.x, -viewDirection.y, -viewDirection.z, 0};
  VtgLightSet* lights = VtgLight__CreateSet(context, &lateLightDesc);
  VtgPacket__SetLights(packet, lights);
  GetRenderGlobals().lights = lights;
  if (cameras && cameras->GetViewMatrix())
    viewMatrix = *cameras->GetViewMatrix();
  else
    VtgMath__MtxLookDir(&viewMatrix, &eye, &viewDirection, &upVector);
  SetLateProjectionNearFar(2.5f, 65535.0f);
  VtgCamera* camera = VtgCamera__Create(context, &lateProjection, &viewMatrix);
  VtgPacket__SetCamera(packet, camera);
  GetRenderGlobals().camera = camera;
  DrawOpaque(lateObjectList, packet);
}

// The limits are exclusive, so exactly 2048 KB already takes the second colour and 4096 KB the
// third.
uint32_t DebugMemColour(float freeKb) {
  if (freeKb < 2048.0f) return 0x80303050;
  if (freeKb < 4096.0f) return 0x80305050;
  return 0x80707070;
}

void COFieldProcImp::DrawDebug(VtgContext* context) {
  FieldGlobals& g = GetFieldGlobals();
  VtgPacket* packet = Plain(context, 0.0f);
  const float freeKb = static_cast<float>(GetHeapMng()->GetFreeSize()) / 1024.0f;
  const float largestKb = static_cast<float>(GetHeapMng()->GetMaxFreeSize()) / 1024.0f;
  if (debugText) {
    debugText->Begin(packet);
    debugText->PrintAt(140, 0, "MEM=");
    char line[64];
    std::snprintf(line, sizeof line, "%5.2fkb %5.2fkb\n", static_cast<double>(freeKb), static_cast<double>(largestKb));
    debugText->PrintAt(172, 0, line);
  }
  debugMemColour = DebugMemColour(freeKb);
  // Without a context the largest signed value stands in, so a missing reading does not pull down
  // the recorded minimum.
  const uint32_t freeFrame = context ? VtgContext__GetFreeFrameMemory(context) : 0x7FFFFFFFu;
  if (freeFrame < g.frameMemoryMinimum) g.frameMemoryMinimum = freeFrame;
  const int32_t load = g.cpuLoad;
  int32_t shownPeak;
  if (load > g.cpuPeak) {
    g.cpuPeak = load;
    shownPeak = load;
    g.peakHold = 0;
  } else {
    shownPeak = g.cpuPeak;
    // A peak is dropped on the 151st call in a row without a higher load. That call still prints
    // the old peak, because the shown value was taken first.
    if (++g.peakHold >= 151) g.peakHold = 0, g.cpuPeak = 0;
  }
  if (debugText) {
    char line[64];
    std::snprintf(line, sizeof line, "CPU=%d MAX=%d Trs=%u\n\n", static_cast<int>(load), static_cast<int>(shownPeak),
                  g.frameMemoryMinimum / 1024);
    debugText->PrintAt(140, 8, line);
  }
  if (CMParticleMng* particles = CMParticleMng::Get()) particles->DebugPrint(debugText);
}
