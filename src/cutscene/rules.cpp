// The rules a level's script must pass before it is committed: the header flags, the text
// records, and every event's order, opcode, flag and parameters as the opcode table describes
// them.
#include <cstdint>

#include "cutscene/cutscene.h"
#include "world/world.h"

namespace {

// Checks a whole cutscene script before the game plays it, so that the interpreter can index
// texts, portals and cells with the parameters it finds. validateScript runs the stages in order:
// counts and flags, then the texts, then the events one by one, then the closing End. Each stage
// relies on the ones before it, and the first broken rule ends the check with a rejectLevel report
// naming the part, rule, index and values. The only state passed between events is the previous
// tick. validateStagedScript applies the same rules to the level held in levelStaging.
constexpr uint32_t kLastScriptTick = 0xFFFF;
constexpr uint32_t kAutostartFlag = 1u;
// Indexed by an opcode's durationParam, so the order must match the params array in checkEvent.
constexpr const char* kParamFields[3] = {"param0", "param1", "param2"};   // the rejections' field names

bool checkCounts(int32_t eventCount, int32_t textCount, uint32_t flags) {
  // The unsigned comparison also catches negative counts: -1 becomes 4294967295, far above the
  // limit. Zero passes. Once this holds, validateScript can cast both counts to unsigned and loop
  // over them.
  if (static_cast<uint32_t>(eventCount) > static_cast<uint32_t>(kMaxEvents)) {
    return rejectLevel({LevelPart::Script, LevelRule::MoreThan, -1, "eventCount", eventCount, kMaxEvents},
                       "script: eventCount %d is more than 128", static_cast<int>(eventCount));
  }
  if (static_cast<uint32_t>(textCount) > static_cast<uint32_t>(kMaxTexts)) {
    return rejectLevel({LevelPart::Script, LevelRule::MoreThan, -1, "textCount", textCount, kMaxTexts},
                       "script: textCount %d is more than 32", static_cast<int>(textCount));
  }
  // Only bit 0 may be set: flags 1 passes, while flags 3 leaves 2 after the mask and is rejected.
  if ((flags & ~kAutostartFlag) != 0) {
    return rejectLevel({LevelPart::Header, LevelRule::Other, -1, "flags", flags, kAutostartFlag},
                       "header: flags %u has bits other than bit 0", static_cast<unsigned>(flags));
  }
  return true;
}

// Every text is NUL-terminated within its 96 bytes and holds only line feeds and bytes from
// 0x20 up.
bool checkTexts(const TextRecord* texts, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Read as unsigned bytes so that values from 0x80 up count as large and pass; as signed chars
    // they would be negative and fall below 0x20.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(texts[i].text);
    uint32_t k = 0;
    // The length is tested before the byte is read, so a record without a NUL is never read past
    // its end. Bytes after the first NUL are not looked at.
    while (k < sizeof(TextRecord) && text[k] != 0) {
      if (text[k] != 0x0A && text[k] < 0x20) {
        return rejectLevel(
            {LevelPart::Text, LevelRule::Other, static_cast<int32_t>(i), "text", text[k], k},
            "text %u: byte 0x%02X at offset %u is neither a line feed nor 0x20 or above",
            static_cast<unsigned>(i), text[k], static_cast<unsigned>(k));
      }
      ++k;
    }
    if (k == sizeof(TextRecord)) {
      return rejectLevel({LevelPart::Text, LevelRule::Other, static_cast<int32_t>(i), "text", 0, 0},
                         "text %u: no NUL in its 96 bytes", static_cast<unsigned>(i));
    }
  }
  return true;
}

// The parameters of one event with a known opcode, except its duration (checked after, from
// the table); the rules that need the level look at its grid, texts and portal count.
bool checkParameters(const ScriptEvent& e, unsigned index, bool last, const TextRecord* texts,
                     uint32_t textCount, const uint8_t* grid, uint32_t portalCount) {
  const int32_t at = static_cast<int32_t>(index);
  const uint32_t p0 = e.param0;
  const uint32_t p1 = e.param1;
  switch (e.opcode) {
    case End:
      // Together with the test at the end of validateScript, this means a script that has events
      // holds exactly one End, in last place.
      if (!last) {
        return rejectLevel({LevelPart::Event, LevelRule::Other, at, "opcode", e.opcode, 0},
                           "event %u: End is not the last event", index);
      }
      return true;
    case MoveCamera: {
      // Both coordinates must be in range before they are turned into a grid index below.
      if (p0 >= kWorldSize) {
        return rejectLevel({LevelPart::Event, LevelRule::NotBelow, at, "param0", p0, kWorldSize},
                           "event %u: MoveCamera param0 %u is not below 2048", index,
                           static_cast<unsigned>(p0));
      }
      if (p1 >= kWorldSize) {
        return rejectLevel({LevelPart::Event, LevelRule::NotBelow, at, "param1", p1, kWorldSize},
                           "event %u: MoveCamera param1 %u is not below 2048", index,
                           static_cast<unsigned>(p1));
      }
      const uint32_t cx = p0 >> kCellShift;
      const uint32_t cy = p1 >> kCellShift;
      // The grid is stored row by row, x running fastest. Only the cell where the move ends is
      // tested, not those it crosses. stopCutscene depends on this: when a move is cut short
      // inside a wall, it puts the player on the target.
      const uint8_t target = grid[cx + cy * kGridSize];
      if (!isWalkable(target)) {
        return rejectLevel({LevelPart::Event, LevelRule::Other, at, "target cell", target, 0},
                           "event %u: MoveCamera target cell (%u, %u) holds %u, not 0, 6 or 10",
                           index, static_cast<unsigned>(cx), static_cast<unsigned>(cy), target);
      }
      return true;
    }
    case TurnCamera:
      // 511 itself is allowed. A turn with duration 0 stores param0 as the player's angle without
      // masking it, so the range has to be enforced here.
      if (p0 > kMaxHeading) {
        return rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "param0", p0, kMaxHeading},
                           "event %u: TurnCamera param0 %u is more than 511", index,
                           static_cast<unsigned>(p0));
      }
      return true;
    case ShowCaption:
      // With no texts every index is rejected, 0 included.
      if (p0 >= textCount) {
        return rejectLevel({LevelPart::Event, LevelRule::NotBelow, at, "param0", p0, textCount},
                           "event %u: ShowCaption param0 %u is not below textCount %u", index,
                           static_cast<unsigned>(p0), static_cast<unsigned>(textCount));
      }
      return true;
    case PlaySound: {
      // Must come before the range test: as an unsigned number the stop value is larger than any
      // text index and would be refused.
      if (p0 == kScriptStopSound) return true;
      if (p0 >= textCount) {
        return rejectLevel({LevelPart::Event, LevelRule::NotBelow, at, "param0", p0, textCount},
                           "event %u: PlaySound param0 %u is neither -1 nor below textCount %u",
                           index, static_cast<unsigned>(p0), static_cast<unsigned>(textCount));
      }
      char why[64];
      const char* name = texts[p0].text;
      // The name can be scanned as a string because checkTexts has already found a NUL in every
      // record.
      if (!checkFileName(name, kSoundNameScan, ".wav", why, sizeof why)) {
        char shown[4 * kSoundNameScan + 3];
        return rejectLevel({LevelPart::Event, LevelRule::Other, at, "sound name", p0, 0},
                           "event %u: PlaySound sound name %s (text %u) %s", index,
                           quoteBytes(name, kSoundNameScan, shown, sizeof shown),
                           static_cast<unsigned>(p0), why);
      }
      return true;
    }
    case FadeScreen:
      // A darkness level rather than an index, so the limit itself, 16, is valid.
      if (p0 > kScriptFadeSteps) {
        return rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "param0", p0, kScriptFadeSteps},
                           "event %u: FadeScreen param0 %u is more than 16", index,
                           static_cast<unsigned>(p0));
      }
      return true;
    case TriggerPortal:
      if (p0 >= portalCount) {
        return rejectLevel({LevelPart::Event, LevelRule::NotBelow, at, "param0", p0, portalCount},
                           "event %u: TriggerPortal param0 %u is not below portalCount %u",
                           index, static_cast<unsigned>(p0), static_cast<unsigned>(portalCount));
      }
      return true;
    default:   // Wait and HideCaption have nothing but their duration to check
      return true;
  }
}

// The order, opcode, flag, parameters and duration of event `i`. `previousTick` carries the
// tick of the event before it.
bool checkEvent(const ScriptEvent& e, uint32_t i, uint32_t count, uint32_t& previousTick,
                const TextRecord* texts, uint32_t textCount, const uint8_t* grid,
                uint32_t portalCount) {
  const unsigned index = static_cast<unsigned>(i);
  const int32_t at = static_cast<int32_t>(i);
  const uint32_t tick = e.tick;
  // Equal ticks are allowed, and such events run in script order within one tick. A smaller tick
  // would make its event late, since dispatchEvents stops at the first event not yet due.
  if (tick < previousTick) {
    return rejectLevel({LevelPart::Event, LevelRule::Other, at, "tick", tick, previousTick},
                       "event %u: tick %u is less than the tick %u before it", index,
                       static_cast<unsigned>(tick), static_cast<unsigned>(previousTick));
  }
  previousTick = tick;
  // Has to precede the table lookup, which the opcode indexes directly: 8 passes, 9 is rejected.
  if (e.opcode >= kScriptOpcodeCount) {
    return rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "opcode", e.opcode, kScriptOpcodeCount - 1},
                       "event %u: opcode %u is more than 8", index, e.opcode);
  }
  const ScriptOpcodeInfo& op = kScriptOpcodes[e.opcode];
  // An opcode without a flag name must leave the flag at 0; one with a name may use 0 or 1.
  // playSoundEvent multiplies the flag by kSndLoop, so a larger value would set other sound bits.
  if (op.flagName != nullptr ? e.flag > 1 : e.flag != 0) {
    return op.flagName != nullptr
               ? rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "flag", e.flag, 1},
                             "event %u: %s flag %u is not 0 or 1", index, op.name, e.flag)
               : rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "flag", e.flag, 0},
                             "event %u: flag %u is not 0 (only PlaySound takes 1)", index, e.flag);
  }
  // The rejection has already been reported inside, so the result is just passed on.
  if (!checkParameters(e, index, i + 1 == count, texts, textCount, grid, portalCount)) {
    return false;
  }
  uint32_t duration = 0;
  // A negative durationParam marks an opcode without a duration; it stays 0 and the end-tick test
  // below then looks at the tick alone.
  if (op.durationParam >= 0) {
    const uint32_t params[3] = {e.param0, e.param1, e.param2};
    duration = params[op.durationParam];
    if (duration > kMaxScriptDuration) {
      return rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, kParamFields[op.durationParam], duration,
                          kMaxScriptDuration},
                         "event %u: %s param%d %u is more than 3600", index, op.name,
                         static_cast<int>(op.durationParam), static_cast<unsigned>(duration));
    }
  }
  // The end of the event has to fit as well as its start: tick 65000 with duration 535 ends at
  // 65535 and passes, with 600 it ends at 65600 and is rejected.
  if (tick + duration > kLastScriptTick) {
    return rejectLevel({LevelPart::Event, LevelRule::MoreThan, at, "tick", tick + duration, kLastScriptTick},
                       "event %u: tick %u + duration %u = %u is more than 65535", index,
                       static_cast<unsigned>(tick), static_cast<unsigned>(duration),
                       static_cast<unsigned>(tick + duration));
  }
  return true;
}

}  // namespace

bool validateScript(const ScriptEvent* events, int32_t eventCount, const TextRecord* texts,
                    int32_t textCount, uint32_t flags, const uint8_t* grid, int32_t portalCount) {
  if (!checkCounts(eventCount, textCount, flags)) return false;
  const uint32_t count = static_cast<uint32_t>(eventCount);
  const uint32_t textsHeld = static_cast<uint32_t>(textCount);
  if (!checkTexts(texts, textsHeld)) return false;
  // Starts at 0 so that the first event may have any tick; checkEvent then updates it through the
  // reference.
  uint32_t previousTick = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!checkEvent(events[i], i, count, previousTick, texts, textsHeld, grid,
                    static_cast<uint32_t>(portalCount))) {
      return false;
    }
  }
  // An empty script is valid and needs no End, as startCutscene does nothing without events. The
  // count test also keeps count - 1 from wrapping.
  if (count > 0 && events[count - 1].opcode != End) {
    return rejectLevel({LevelPart::Script, LevelRule::Other, static_cast<int32_t>(count - 1), "opcode",
                        events[count - 1].opcode, End},
                       "script: the last event %u has opcode %u, not End (0)",
                       static_cast<unsigned>(count - 1), events[count - 1].opcode);
  }
  return true;
}

// Reads the staged copy, not the scriptEvents and textRecords arrays the interpreter plays from.
bool validateStagedScript() {
  const LevelStaging& st = levelStaging;
  return validateScript(st.events, static_cast<int32_t>(st.eventCount), st.texts,
                        static_cast<int32_t>(st.textCount), st.flags, st.grid,
                        static_cast<int32_t>(st.portalCount));
}
