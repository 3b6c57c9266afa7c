// Motions from scene animations: one track per animated node, keys of
// translation, rotation and scale at the union of the node's key times (each
// channel resampled there), without control sets, so the game evaluates them
// linearly and by slerp. A channel the animation leaves out keeps the node's
// rest value.
#include <algorithm>
#include <cmath>

#include "tools/import/Import.h"
#include "tools/writers/VtgMotionWriter.h"

namespace importer {
namespace {

constexpr uint16_t kNoControls = 4;
constexpr size_t kMaxPool = 65535;  // value and vector indices are 16-bit

// A node's local matrix split into translation, scale and quaternion (x, y, z, w); ImportMotions
// samples these for channels that have no keys.
struct Rest {
  P3 t, s;
  P4 r;
};

// Expects a pure rotation: unit columns and determinant +1, so Decompose removes scale and
// mirroring first. Each branch divides by a component known to be large, since dividing by one
// near 0 would magnify rounding errors.
P4 QuatFromMatrix(const float m[3][3])  // m[row][col]
{
  P4 q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // The trace is 4w² - 1, so a positive one means |w| > 0.5. The identity has trace 3, s = 4 and
  // gives {0, 0, 0, 1}.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    // Half turns land in these branches: diag(1, -1, -1) has trace -1, s = 4 and gives {1, 0, 0,
    // 0}.
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s};
  }
  return q;
}

// Reads the matrix column by column, with the translation in elements 12 to 14. The length of each
// axis column is its scale, and the divided columns form the rotation.
Rest Decompose(const writers::Matrix& m) {
  Rest r;
  r.t = {m[12], m[13], m[14]};
  float rot[3][3];
  for (int c = 0; c < 3; c++) {
    float len = std::sqrt(m[size_t(c * 4)] * m[size_t(c * 4)] + m[size_t(c * 4 + 1)] * m[size_t(c * 4 + 1)] +
                          m[size_t(c * 4 + 2)] * m[size_t(c * 4 + 2)]);
    r.s[size_t(c)] = len;
    // An axis scaled to 0 has no direction left, so the identity column stands in and nothing is
    // divided by 0.
    for (int i = 0; i < 3; i++) rot[i][c] = len > 0 ? m[size_t(c * 4 + i)] / len : (i == c ? 1.0f : 0.0f);
  }
  const float det = rot[0][0] * (rot[1][1] * rot[2][2] - rot[1][2] * rot[2][1]) -
                    rot[0][1] * (rot[1][0] * rot[2][2] - rot[1][2] * rot[2][0]) +
                    rot[0][2] * (rot[1][0] * rot[2][1] - rot[1][1] * rot[2][0]);
  // A quaternion cannot hold a mirror. Negating both the x scale and the x column leaves their
  // product unchanged: diag(1, -1, 1) becomes scale (-1, 1, 1) with a half turn about z.
  if (det < 0) {
    r.s[0] = -r.s[0];
    for (int i = 0; i < 3; i++) rot[i][0] = -rot[i][0];
  }
  r.r = QuatFromMatrix(rot);
  return r;
}

// Needs at least two keys, because keys[i + 1] is read; both Sample functions handle shorter lists
// first. For times 0, 1, 2, t = 1.5 gives i = 1 and u = 0.5, and t = 5 gives i = 1 and u = 1.
template <class Key>
size_t Segment(const std::vector<Key>& keys, double t, float* u) {
  // keys are sorted; the segment [i, i + 1] holding t, clamped at the ends.
  size_t i = 0;
  while (i + 2 < keys.size() && keys[i + 1].time <= t) i++;
  // Two keys at the same time make the span 0; u = 0 then takes the first of them without a
  // division.
  const double span = keys[i + 1].time - keys[i].time;
  *u = span > 0 ? float(std::clamp((t - keys[i].time) / span, 0.0, 1.0)) : 0.0f;
  return i;
}

P3 Sample(const std::vector<Key3>& keys, double t, const P3& rest) {
  if (keys.empty()) return rest;
  if (keys.size() == 1) return keys[0].value;
  float u;
  const size_t i = Segment(keys, t, &u);
  P3 r;
  for (size_t a = 0; a < 3; a++) r[a] = keys[i].value[a] + (keys[i + 1].value[a] - keys[i].value[a]) * u;
  return r;
}

// The negated test also catches NaN, which fails every comparison, so a zero or NaN length yields
// the identity.
P4 Normalise(P4 q) {
  const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(len > 0)) return {0, 0, 0, 1};
  for (float& v : q) v /= len;
  return q;
}

P4 Slerp(const P4& a, P4 b, float u) {
  float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation; flipping b makes the blend follow the shorter arc. b is passed
  // by value for this.
  if (dot < 0) {
    for (float& v : b) v = -v;
    dot = -dot;
  }
  // Close to parallel, sin(theta) nears 0 and the division below loses precision. From 0.9995 up
  // the angle is under about 0.032 radians, where a normalised straight blend is nearly identical.
  if (dot > 0.9995f) {
    P4 r;
    for (size_t k = 0; k < 4; k++) r[k] = a[k] + (b[k] - a[k]) * u;
    return Normalise(r);
  }
  const float theta = std::acos(std::min(dot, 1.0f));
  const float wa = std::sin((1 - u) * theta) / std::sin(theta), wb = std::sin(u * theta) / std::sin(theta);
  P4 r;
  for (size_t k = 0; k < 4; k++) r[k] = a[k] * wa + b[k] * wb;
  return Normalise(r);
}

P4 Sample(const std::vector<KeyQ>& keys, double t, const P4& rest) {
  if (keys.empty()) return rest;
  // Source keys may not have unit length, and Slerp's acos is meaningful only for unit
  // quaternions.
  if (keys.size() == 1) return Normalise(keys[0].value);
  float u;
  const size_t i = Segment(keys, t, &u);
  return Slerp(Normalise(keys[i].value), Normalise(keys[i + 1].value), u);
}

// Segment relies on this order. The sort is stable, so keys sharing a time stay in the order the
// scene lists them.
template <class Key>
void Sort(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The name becomes the file name once ".vtm" is added, so 27 characters make at most 31.
bool FileName(const std::string& name) {
  return !name.empty() && name.size() <= 27 && name.find_first_of("/\\") == std::string::npos && name != "." &&
         name != "..";
}

}  // namespace

// Appends to *files as it goes: on false the list may already hold the motions converted before
// the failing one.
bool ImportMotions(const Scene& scene, std::vector<std::pair<std::string, std::vector<uint8_t>>>* files,
                   std::string* error) {
  if (scene.animations.empty()) {
    *error = "the file holds no animation";
    return false;
  }
  for (const SceneAnimation& a : scene.animations) {
    if (!FileName(a.name)) {
      *error = "animation \"" + a.name + "\" cannot name a file (1 to 27 characters, no slashes)";
      return false;
    }
    // Looks through the whole list, so entries the caller had already put there count as
    // duplicates too.
    if (std::any_of(files->begin(), files->end(), [&](const auto& f) { return f.first == a.name + ".vtm"; })) {
      *error = "two animations are named \"" + a.name + "\"";
      return false;
    }
    writers::EvalMotionDesc desc;
    desc.flags = kNoControls;
    double last = 0;
    size_t pool = 0;
    // Taken by copy because the scene is const and the keys get sorted.
    for (SceneChannel c : a.channels) {
      Sort(c.translation), Sort(c.rotation), Sort(c.scale);
      std::vector<double> times;
      for (const Key3& k : c.translation) times.push_back(k.time);
      for (const KeyQ& k : c.rotation) times.push_back(k.time);
      for (const Key3& k : c.scale) times.push_back(k.time);
      std::sort(times.begin(), times.end());
      std::vector<double> keyTimes;
      // Times within a microsecond of the last kept one merge into it: 0.5 and 0.5000004 give a
      // single key at 0.5.
      for (double t : times)
        if (keyTimes.empty() || t - keyTimes.back() > 1e-6) keyTimes.push_back(t);
      // A channel without keys adds no track; if that holds for all of them, the check after the
      // loop rejects the animation.
      if (keyTimes.empty()) continue;
      const Rest rest = Decompose(scene.nodes[c.node].local);
      writers::MotionTrackDesc track;
      track.name = scene.nodes[c.node].name;
      // Starting from the rest rotation puts the first key on its side of the sphere as well.
      P4 previous = rest.r;
      for (double t : keyTimes) {
        writers::MotionKey key;
        key.time = float(t);
        const P3 tr = Sample(c.translation, t, rest.t), sc = Sample(c.scale, t, rest.s);
        P4 q = Sample(c.rotation, t, rest.r);
        // Neighbouring keys on the same side of the sphere, so each step turns the short way.
        if (q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3] < 0)
          for (float& v : q) v = -v;
        // Stored after the flip, so the next key is compared with the sign really written.
        previous = q;
        key.t = {tr[0], tr[1], tr[2], 1};
        key.r = q;
        key.s = {sc[0], sc[1], sc[2], 1};
        track.keys.push_back(key);
        last = std::max(last, t);
      }
      // Each key takes three entries, one each for translation, rotation and scale, summed over
      // all tracks of the animation. 21845 keys fill the 65535 exactly; one more is refused below.
      pool += track.keys.size() * 3;
      desc.tracks.push_back(std::move(track));
    }
    if (desc.tracks.empty()) {
      *error = "animation \"" + a.name + "\" has no keys";
      return false;
    }
    if (pool > kMaxPool || desc.tracks.size() > kMaxPool) {
      *error = "animation \"" + a.name + "\" has more keys than a motion file indexes";
      return false;
    }
    // Without a positive duration, the latest key time of any track becomes the length.
    desc.length = float(a.duration > 0 ? a.duration : last);
    files->emplace_back(a.name + ".vtm", writers::WriteEvalMotion(desc));
  }
  return true;
}

}  // namespace importer
