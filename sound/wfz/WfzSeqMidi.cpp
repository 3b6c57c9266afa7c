// MIDI channel events (sequence format 1): notes, controllers with the
// library's loops and markers on non-registered parameters, programs, pitch
// bend and the two meta events a track needs (end and tempo).
#include <algorithm>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzSeqLocal.h"
#include "sound/wfz/WfzSnd.h"

namespace {

// Decodes one MIDI message per call into port commands or changes to the track unit.
// wfzSeqMidiEvent finds the status, reads the data bytes from the span and passes them to Note,
// Control or Meta; a channel message acts only if the span was not cut. What must last between
// messages lives in the unit: the running status, a hold and a mono bit per channel, and a data
// entry byte per channel that loops and markers use later.
constexpr char kWfzUnit[] = "WfzSeq.cpp";
constexpr uint32_t kMetaKept = 256;  // bytes of meta data looked at; the rest is skipped

// Channel in the top byte, key in the low one: channel 2, key 60 gives 0x0200003C. Note on and
// note off build the same id, so a release names the note it ends.
int32_t NoteId(uint32_t c, uint8_t key) { return static_cast<int32_t>(c << 24) + key; }

void ChannelParam(WfzSeqUnit* u, uint32_t c, int32_t param, int32_t value) {
  const int32_t r[] = {kWfzPortChannelParam, static_cast<int32_t>(c), param, value};
  wfzSeqPortCommand(u, r);
}

void Note(WfzSeqUnit* u, uint32_t c, uint8_t key, uint8_t velocity, bool on) {
  const uint16_t bit = static_cast<uint16_t>(1u << c);
  // Under hold a note off sends nothing, not even the mono stop; the channel is released as a
  // whole when controller 64 drops below 64.
  if (!on && (u->held & bit)) return;
  if (u->mono & bit) {
    const int32_t stop[] = {kWfzPortStopChannel, static_cast<int32_t>(c)};
    wfzSeqPortCommand(u, stop);
  }
  if (on) {
    // Velocity scales to the 4096 range: 100 becomes 3200, 127 becomes 4064.
    const int32_t r[] = {kWfzPortMidiNote, NoteId(c, key), key, velocity * 32};
    wfzSeqPortCommand(u, r);
  } else {
    const int32_t r[] = {kWfzPortRelease, NoteId(c, key), 0};
    wfzSeqPortCommand(u, r);
  }
}

void ReleaseChannel(WfzSeqUnit* u, uint32_t c) {
  const int32_t r[] = {kWfzPortReleaseChannel, static_cast<int32_t>(c), 0};
  wfzSeqPortCommand(u, r);
}

// s is just after the event (where a loop starts, and what a loop end moves).
void Control(WfzSeqUnit* u, uint32_t c, uint8_t controller, uint8_t value, WfzSeqSpan* s) {
  const uint16_t bit = static_cast<uint16_t>(1u << c);
  switch (controller) {
    case 0:
      ChannelParam(u, c, kWfzMidiBank, value);
      break;
    case 6:
      u->dataEntry[c] = value;
      break;
    case 7:
      ChannelParam(u, c, kWfzMidiVolume, value);
      break;
    case 10:
      ChannelParam(u, c, kWfzMidiPan, value);
      break;
    case 11:
      ChannelParam(u, c, kWfzMidiExpression, value);
      break;
    case 64:
      if (value >= 64) {
        u->held |= bit;
      } else {
        // Only the change from held to not held releases; a repeated low value would otherwise end
        // notes whose keys are still down.
        if (u->held & bit) ReleaseChannel(u, c);
        u->held &= static_cast<uint16_t>(~bit);
      }
      break;
    case 96:
      // The byte wraps: 255 steps up to 0, and controller 97 steps 0 down to 255.
      ++u->dataEntry[c];
      break;
    case 97:
      --u->dataEntry[c];
      break;
    case 99:
      if (value == 20) {
        // The count is the data entry byte, so it must be set before this event. The position lies
        // past the event, so a repeat does not open the loop again.
        wfzSeqLoopStart(u, u->dataEntry[c], s->at);
      } else if (value == 30) {
        const int32_t back = wfzSeqLoopEnd(u);
        // Only a memory track can move back; a stream's span is just a copy of what its buffer
        // holds now.
        if (back >= 0 && u->source == 0) s->at = back;
      } else if (value == 22) {
        wfzSndCallMarker(u->owner, u->dataEntry[c]);
      }
      break;
    case 120: {
      const int32_t r[] = {kWfzPortStopChannel, static_cast<int32_t>(c)};
      wfzSeqPortCommand(u, r);
      break;
    }
    case 121: {
      const int32_t r[] = {kWfzPortChannelReset, static_cast<int32_t>(c)};
      wfzSeqPortCommand(u, r);
      break;
    }
    case 123:
      ReleaseChannel(u, c);
      break;
    case 126:
      u->mono |= bit;
      break;
    case 127:
      u->mono &= static_cast<uint16_t>(~bit);
      break;
    default:
      break;
  }
}

void Meta(WfzSeqUnit* u, WfzSeqSpan* s) {
  const uint8_t type = s->Read();
  const uint32_t length = wfzSeqReadVlq(s);
  if (s->cut) return;
  const uint8_t* data = s->p + s->at;
  if (length > static_cast<uint32_t>(s->Left())) {
    // A stream skips the rest as it arrives; a record's data has ended.
    if (u->source == 1) {
      // With a length of 1000 and 200 bytes left, 800 remain to be skipped.
      u->skip = length - static_cast<uint32_t>(s->Left());
      s->at = s->size;
    } else {
      s->cut = true;
    }
    return;
  }
  // Moves past the whole declared length first, so types not handled below are stepped over too.
  s->at += static_cast<int32_t>(length);
  const uint32_t kept = std::min(length, kMetaKept);
  if (type == 0x2F) {
    u->ended = true;
  } else if (type == 0x51 && kept >= 3) {
    // Big-endian microseconds per quarter note: 07 A1 20 is 500000, which at a time base of 480
    // gives about 1041.7 us per tick.
    const uint32_t tempo = uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2];
    u->usPerTick = static_cast<float>(tempo) / static_cast<float>(u->timeBase);
  }
}

}  // namespace

WfzSeqResult wfzSeqMidiEvent(WfzSeqUnit* u, WfzSeqSpan* s) {
  const int first = s->Peek();
  if (first < 0) return WfzSeqResult::kGoOn;
  // A byte below 0x80 stays unread and becomes the first data byte under the last status: 90 3C 64
  // 3E 64 plays two notes on channel 0.
  if (first & 0x80) u->runningStatus = s->Read();
  const uint8_t status = u->runningStatus;
  const uint32_t c = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
    case 0x90: {
      const uint8_t key = s->Read();
      const uint8_t velocity = s->Read();
      if (!s->cut) Note(u, c, key, velocity, (status & 0xF0) == 0x90 && velocity > 0);
      break;
    }
    case 0xA0:
      s->Read();
      s->Read();
      break;
    case 0xB0: {
      const uint8_t controller = s->Read();
      const uint8_t value = s->Read();
      if (!s->cut) Control(u, c, controller, value, s);
      break;
    }
    case 0xC0: {
      const uint8_t program = s->Read();
      if (!s->cut) ChannelParam(u, c, kWfzMidiProgram, program);
      break;
    }
    case 0xD0:
      s->Read();
      break;
    case 0xE0: {
      s->Read();  // the low byte is dropped
      const uint8_t high = s->Read();
      if (!s->cut) ChannelParam(u, c, kWfzMidiBend, high);
      break;
    }
    case 0xF0:
      Meta(u, s);
      break;
    default:
      WFZ_ERROR("unknown MIDI message %X\n", first);
      // Reached only when data comes before any status byte. Taking one byte lets a stream move
      // on; a memory track ends instead.
      s->Read();
      if (u->source == 0) u->ended = true;
      break;
  }
  return WfzSeqResult::kGoOn;
}
